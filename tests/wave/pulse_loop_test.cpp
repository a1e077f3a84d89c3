// Real runs on the private sound server (ctest fixture sound_server): a tone
// played into the first null sink comes through capture and playback out of
// the second sink's monitor; a refused open when no server runs; a server that
// goes away while streams are open.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"
#include "platform/wave/header_flags.h"
#include "platform/wave/sound_system.h"
#include "platform/wave/stream_loss.h"
#include "platform/wave/wave.h"
#include "platform/window/test_observers.h"
#include "platform/window/window.h"

namespace {

namespace fs = std::filesystem;
constexpr UINT kSize = sizeof(WAVEHDR);
constexpr UINT kQuitLoop = WM_USER + 1;
constexpr std::size_t kBlockSamples = 16384;
constexpr int kRate = 44100;

WAVEFORMATEX Format() { return {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}; }

// The fixture's client environment, where the test runner did not pass it on.
const bool kClientEnvironment = [] {
  const std::string dir = MARNIVO_FIXTURE_SOUND_DIR;
  ::setenv("PULSE_SERVER", ("unix:" + dir + "/pulse/native").c_str(), 0);
  ::setenv("PULSE_COOKIE", (dir + "/pulse/cookie").c_str(), 0);
  return true;
}();

fs::path WorkDir(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("marnivo-wave-") + name + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// The capture -> playback loop that the devices run, in a plain thread: each
// recorded block is copied into the next of eight playback blocks and written.
struct Loop {
  struct Block {
    std::vector<std::int16_t> data = std::vector<std::int16_t>(kBlockSamples);
    WAVEHDR header{};
    Block() {
      header.lpData = reinterpret_cast<LPSTR>(data.data());
      header.dwBufferLength = static_cast<DWORD>(kBlockSamples * 2);
    }
  };
  Block in[2];
  Block out[8];
  HWAVEIN waveIn = nullptr;
  HWAVEOUT waveOut = nullptr;
  std::atomic<int> captured{0}, played{0}, lost{0};
  std::atomic<bool> inOpen{false}, outOpen{false};
  HANDLE thread = nullptr;
  DWORD threadId = 0;

  static DWORD Run(LPVOID self) {
    auto* loop = static_cast<Loop*>(self);
    int position = 0;
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != kQuitLoop) {
      auto* header = reinterpret_cast<WAVEHDR*>(msg.lParam);
      if (msg.message == MM_WIM_DATA) {
        ++loop->captured;
        Block& slot = loop->out[position];
        position = (position + 1) % 8;
        if ((platform::LoadFlags(&slot.header) & WHDR_PREPARED) != 0) {
          ++loop->lost;
        } else {
          std::memcpy(slot.data.data(), header->lpData, kBlockSamples * 2);
          waveOutPrepareHeader(loop->waveOut, &slot.header, kSize);
          waveOutWrite(loop->waveOut, &slot.header, kSize);
        }
        waveInAddBuffer(loop->waveIn, header, kSize);
      } else if (msg.message == MM_WOM_DONE) {
        ++loop->played;
        waveOutUnprepareHeader(loop->waveOut, header, kSize);
      }
    }
    return 0;
  }

  MMRESULT Start() {
    thread = CreateThread(nullptr, 0, &Loop::Run, this, 0, &threadId);
    WAVEFORMATEX format = Format();
    MMRESULT r = waveOutOpen(&waveOut, WAVE_MAPPER, &format, threadId, 0, CALLBACK_THREAD);
    if (r != MMSYSERR_NOERROR) return r;
    outOpen = true;
    r = waveInOpen(&waveIn, WAVE_MAPPER, &format, threadId, 0, CALLBACK_THREAD);
    if (r != MMSYSERR_NOERROR) return r;
    inOpen = true;
    for (Block& b : in) {
      waveInPrepareHeader(waveIn, &b.header, kSize);
      waveInAddBuffer(waveIn, &b.header, kSize);
    }
    return waveInStart(waveIn);
  }

  // Stops like the engine: capture first, then playback; every header back.
  void Stop() {
    if (inOpen) {
      EXPECT_EQ(waveInStop(waveIn), MMSYSERR_NOERROR);
      EXPECT_EQ(waveInReset(waveIn), MMSYSERR_NOERROR);
    }
    if (outOpen) {
      EXPECT_EQ(waveOutReset(waveOut), MMSYSERR_NOERROR);
    }
    PostThreadMessageA(threadId, kQuitLoop, 0, 0);
    WaitForThreadEnd();
    if (inOpen) {
      EXPECT_EQ(waveInClose(waveIn), MMSYSERR_NOERROR);
    }
    if (outOpen) {
      EXPECT_EQ(waveOutClose(waveOut), MMSYSERR_NOERROR);
    }
    for (Block& b : in) {
      EXPECT_EQ(platform::LoadFlags(&b.header) & WHDR_INQUEUE, 0u);
    }
    for (Block& b : out) {
      EXPECT_EQ(platform::LoadFlags(&b.header) & WHDR_INQUEUE, 0u);
    }
    inOpen = outOpen = false;
  }

  void WaitForThreadEnd() {
    // The loop thread leaves at kQuitLoop; its handle is closed afterwards.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (PostThreadMessageA(threadId, WM_NULL, 0, 0) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CloseHandle(thread);
  }
};

void WriteTone(const fs::path& file, double hz, double silenceSeconds, double toneSeconds) {
  std::ofstream out(file, std::ios::binary);
  const int silent = static_cast<int>(silenceSeconds * kRate);
  const int total = silent + static_cast<int>(toneSeconds * kRate);
  for (int i = 0; i < total; ++i) {
    const auto v = static_cast<std::int16_t>(i < silent ? 0 : 8000 * std::sin(2 * M_PI * hz * i / kRate));
    out.write(reinterpret_cast<const char*>(&v), 2);
    out.write(reinterpret_cast<const char*>(&v), 2);
  }
}

std::vector<std::int16_t> ReadLeft(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::int16_t> left;
  std::int16_t frame[2];
  while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
  return left;
}

// Frequency by zero crossings over the last `frames`; 0 when silent.
double Frequency(const std::vector<std::int16_t>& left, std::size_t frames) {
  if (left.size() < frames) return 0;
  const std::size_t from = left.size() - frames;
  int crossings = 0;
  double energy = 0;
  for (std::size_t i = from + 1; i < left.size(); ++i) {
    if ((left[i - 1] < 0) != (left[i] < 0)) ++crossings;
    energy += double(left[i]) * left[i];
  }
  if (std::sqrt(energy / frames) < 1000) return 0;
  return crossings / 2.0 * kRate / frames;
}

std::ptrdiff_t Onset(const std::vector<std::int16_t>& left) {
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (std::abs(left[i]) > 2000) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// Runs a client command of the sound server in the background; its pid goes to pidFile.
void Background(const std::string& command, const fs::path& pidFile) {
  const std::string line = "sh -c 'echo $$ > " + pidFile.string() + "; exec " + command + "' >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(line.c_str()), 0);
}
void Kill(const fs::path& pidFile) {
  const std::string line = "[ -f " + pidFile.string() + " ] && kill $(cat " + pidFile.string() + ") 2>/dev/null";
  [[maybe_unused]] int r = std::system(line.c_str());
}

TEST(PulseLoop, ToneComesThroughCaptureAndPlaybackWithItsFrequency) {
  const fs::path dir = WorkDir("loop");
  WriteTone(dir / "tone.raw", 1000.0, 1.0, 30.0);
  const std::string raw = "--raw --format=s16le --rate=44100 --channels=2 ";
  Background("parec " + raw + "--device=marnivo_in.monitor " + (dir / "in.raw").string(), dir / "rec-in.pid");
  Background("parec " + raw + "--device=marnivo_out.monitor " + (dir / "out.raw").string(), dir / "rec-out.pid");

  Loop loop;
  ASSERT_EQ(loop.Start(), MMSYSERR_NOERROR);
  Background("pacat " + raw + "--device=marnivo_in " + (dir / "tone.raw").string(), dir / "play.pid");

  // Wait (generous deadline) until the output has carried the tone for a while.
  double hz = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto out = ReadLeft(dir / "out.raw");
    const auto onset = Onset(out);
    if (onset >= 0 && out.size() > static_cast<std::size_t>(onset) + 3 * kRate) {
      hz = Frequency(out, kRate);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Kill(dir / "play.pid");
  Kill(dir / "rec-in.pid");
  Kill(dir / "rec-out.pid");
  loop.Stop();
  EXPECT_NEAR(hz, 1000.0, 10.0);
  EXPECT_GT(loop.captured.load(), 10);
  EXPECT_GT(loop.played.load(), 5);

  // Both recorders started together: the onset difference is the latency
  // from the first sink to the second one, through our capture and playback.
  const auto in = ReadLeft(dir / "in.raw");
  const auto out = ReadLeft(dir / "out.raw");
  const auto onsetIn = Onset(in), onsetOut = Onset(out);
  ASSERT_GE(onsetIn, 0);
  ASSERT_GE(onsetOut, 0);
  std::printf("[ latency  ] %.1f ms through the private server (%d blocks captured, %d lost)\n",
              1000.0 * (onsetOut - onsetIn) / kRate, loop.captured.load(), loop.lost.load());
  fs::remove_all(dir);
}

TEST(PulseLoop, OpenWithoutServerIsRefusedWithTheServersReason) {
  const char* saved = std::getenv("PULSE_SERVER");
  const std::string keep = saved != nullptr ? saved : "";
  const fs::path dir = WorkDir("dead");
  ::setenv("PULSE_SERVER", ("unix:" + (dir / "no-such-socket").string()).c_str(), 1);
  WAVEFORMATEX format = Format();
  HWAVEIN in = nullptr;
  HWAVEOUT out = nullptr;
  const MMRESULT rIn = waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  char text[MAXERRORLENGTH];
  ASSERT_NE(rIn, MMSYSERR_NOERROR);
  ASSERT_EQ(waveInGetErrorTextA(rIn, text, 254), MMSYSERR_NOERROR);
  EXPECT_NE(std::string(text).find("Connection refused"), std::string::npos) << text;
  const MMRESULT rOut = waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  ASSERT_NE(rOut, MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutGetErrorTextA(rOut, text, 254), MMSYSERR_NOERROR);
  EXPECT_NE(std::string(text).find("Connection refused"), std::string::npos) << text;
  if (saved != nullptr) ::setenv("PULSE_SERVER", keep.c_str(), 1);
  fs::remove_all(dir);
}

// A server of our own that goes away while both streams run: nothing hangs,
// no more blocks arrive, reset and close return every header.
TEST(PulseLoop, ServerGoingAwayWhileStreamsRun) {
  const fs::path dir = WorkDir("gone");
  const std::string env = "MARNIVO_SOUND_DIR=" + dir.string() + " ";
  ASSERT_EQ(std::system((env + MARNIVO_SOUND_SERVER_SCRIPT " start >/dev/null").c_str()), 0);
  const char* saved = std::getenv("PULSE_SERVER");
  const std::string keep = saved != nullptr ? saved : "";
  ::setenv("PULSE_SERVER", ("unix:" + (dir / "pulse/native").string()).c_str(), 1);

  Loop loop;
  ASSERT_EQ(loop.Start(), MMSYSERR_NOERROR);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (loop.captured < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(loop.captured.load(), 2) << "the idle monitor delivered nothing";
  ASSERT_EQ(std::system((env + MARNIVO_SOUND_SERVER_SCRIPT " stop").c_str()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the streams see the end
  const int after = loop.captured;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(loop.captured.load(), after) << "blocks still arrive from a dead server";
  loop.Stop();  // checks that every header came back
  if (saved != nullptr) ::setenv("PULSE_SERVER", keep.c_str(), 1);
  fs::remove_all(dir);
}

// A server of our own goes away while both streams are open: the wave layer
// keeps the server's own text and tells each handle's callback thread once
// (the connection and both streams fail together).
TEST(PulseLoop, ServerGoingAwayTellsBothStreamsOnceWithTheServersText) {
  const fs::path dir = WorkDir("lost");
  const std::string env = "MARNIVO_SOUND_DIR=" + dir.string() + " ";
  ASSERT_EQ(std::system((env + MARNIVO_SOUND_SERVER_SCRIPT " start >/dev/null").c_str()), 0);
  const char* saved = std::getenv("PULSE_SERVER");
  const std::string keep = saved != nullptr ? saved : "";
  ::setenv("PULSE_SERVER", ("unix:" + (dir / "pulse/native").string()).c_str(), 1);

  constexpr char kText[] = "The sound server went away: Connection terminated";
  platform::RecordStreamLoss("");
  WAVEFORMATEX format = Format();
  HWAVEOUT out = nullptr;
  HWAVEIN in = nullptr;
  const DWORD self = GetCurrentThreadId();
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, self, 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, self, 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  ASSERT_EQ(std::system((env + MARNIVO_SOUND_SERVER_SCRIPT " stop").c_str()), 0);
  auto reason = [] {
    char text[MAXERRORLENGTH] = {};
    platform::CopyStreamLossReason(text, sizeof text);
    return std::string(text);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (reason().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the other stream's report
  // Once both are closed no stream can report any more: every notice is in.
  EXPECT_EQ(waveInStop(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  if (saved != nullptr) ::setenv("PULSE_SERVER", keep.c_str(), 1);
  fs::remove_all(dir);

  EXPECT_EQ(reason(), kText);
  int inLost = 0;
  int outLost = 0;
  PostThreadMessageA(self, WM_USER + 99, 0, 0);  // the end of what is queued
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != WM_USER + 99) {
    if (message.message == MM_WIM_LOST && message.wParam == reinterpret_cast<WPARAM>(in)) ++inLost;
    if (message.message == MM_WOM_LOST && message.wParam == reinterpret_cast<WPARAM>(out)) ++outLost;
  }
  EXPECT_EQ(inLost, 1);
  EXPECT_EQ(outLost, 1);
}

}  // namespace
