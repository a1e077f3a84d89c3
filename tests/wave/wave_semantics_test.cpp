// The wave calls' semantics on the scripted sound system: results of good and
// bad calls, the order and contents of returned headers, and the messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <future>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/wave/header_flags.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/wave_error_text.h"
#include "platform/wave/wave.h"

namespace {

constexpr UINT kSize = sizeof(WAVEHDR);
constexpr UINT kSentinel = WM_USER + 77;

WAVEFORMATEX Format() { return {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}; }

struct Note {
  UINT message;
  WPARAM handle;
  LPARAM header;
  bool operator==(const Note&) const = default;
};

// A header over its own sample memory.
struct Block {
  explicit Block(std::size_t samples) : data(samples, 0) {
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = static_cast<DWORD>(samples * 2);
  }
  std::vector<std::int16_t> data;
  WAVEHDR header{};
  LPARAM id() { return reinterpret_cast<LPARAM>(&header); }
  // Fills the samples in place (the header points at them).
  void Fill(int start) { std::iota(data.begin(), data.end(), static_cast<std::int16_t>(start)); }
  DWORD flags() { return platform::LoadFlags(&header); }
};

class WaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseSoundSystem(sound);
    Drain();  // gives this thread its queue
  }
  void TearDown() override { platform::UseSoundSystem(nullptr); }

  // Every message posted to this thread so far, in order.
  std::vector<Note> Drain() {
    PostThreadMessageA(self, kSentinel, 0, 0);
    std::vector<Note> notes;
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != kSentinel) {
      notes.push_back({msg.message, msg.wParam, msg.lParam});
    }
    return notes;
  }
  HWAVEIN OpenIn() {
    HWAVEIN in = nullptr;
    WAVEFORMATEX format = Format();
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, self, 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    return in;
  }
  HWAVEOUT OpenOut() {
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format = Format();
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, self, 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    return out;
  }
  static std::vector<std::int16_t> Ramp(std::size_t n, int start = 1) {
    std::vector<std::int16_t> v(n);
    std::iota(v.begin(), v.end(), static_cast<std::int16_t>(start));
    return v;
  }
  static std::string Text(MMRESULT code, UINT size = MAXERRORLENGTH) {
    std::vector<char> text(size + 1, 'X');
    EXPECT_EQ(waveInGetErrorTextA(code, text.data(), size), MMSYSERR_NOERROR);
    return text.data();
  }

  std::shared_ptr<platform::ScriptedSoundSystem> sound = std::make_shared<platform::ScriptedSoundSystem>();
  DWORD self = GetCurrentThreadId();
};

TEST_F(WaveTest, OpenArgumentsAreChecked) {
  struct Case {
    const char* what;
    bool nullHandle;
    bool nullFormat;
    UINT device;
    DWORD flags;
    WAVEFORMATEX format;
    MMRESULT expected;
  };
  const WAVEFORMATEX good = Format();
  const Case cases[] = {
      {"good", false, false, WAVE_MAPPER, CALLBACK_THREAD, good, MMSYSERR_NOERROR},
      {"device 0", false, false, 0, CALLBACK_THREAD, good, MMSYSERR_NOERROR},
      {"no callback", false, false, WAVE_MAPPER, CALLBACK_NULL, good, MMSYSERR_NOERROR},
      {"null handle", true, false, WAVE_MAPPER, CALLBACK_THREAD, good, MMSYSERR_INVALPARAM},
      {"null format", false, true, WAVE_MAPPER, CALLBACK_THREAD, good, MMSYSERR_INVALPARAM},
      {"device 3", false, false, 3, CALLBACK_THREAD, good, MMSYSERR_BADDEVICEID},
      {"function callback", false, false, WAVE_MAPPER, 0x00030000, good, MMSYSERR_INVALFLAG},
      {"8 bits", false, false, WAVE_MAPPER, CALLBACK_THREAD, {1, 2, 44100, 88200, 2, 8, 0}, WAVERR_BADFORMAT},
      {"3 channels", false, false, WAVE_MAPPER, CALLBACK_THREAD, {1, 3, 44100, 264600, 6, 16, 0}, WAVERR_BADFORMAT},
      {"float tag", false, false, WAVE_MAPPER, CALLBACK_THREAD, {3, 2, 44100, 176400, 4, 16, 0}, WAVERR_BADFORMAT},
      {"wrong align", false, false, WAVE_MAPPER, CALLBACK_THREAD, {1, 2, 44100, 176400, 2, 16, 0}, WAVERR_BADFORMAT},
      {"wrong rate sum", false, false, WAVE_MAPPER, CALLBACK_THREAD, {1, 2, 44100, 100, 4, 16, 0}, WAVERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    for (bool capture : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (capture ? " in" : " out"));
      HWAVEIN in = nullptr;
      HWAVEOUT out = nullptr;
      const WAVEFORMATEX* format = c.nullFormat ? nullptr : &c.format;
      const MMRESULT r = capture ? waveInOpen(c.nullHandle ? nullptr : &in, c.device, format, self, 0, c.flags)
                                 : waveOutOpen(c.nullHandle ? nullptr : &out, c.device, format, self, 0, c.flags);
      EXPECT_EQ(r, c.expected);
      if (r == MMSYSERR_NOERROR) {
        EXPECT_EQ(capture ? waveInClose(in) : waveOutClose(out), MMSYSERR_NOERROR);
      }
    }
  }
}

TEST_F(WaveTest, HeaderCallsInGoodAndBadOrders) {
  HWAVEIN in = OpenIn();
  HWAVEOUT out = OpenOut();
  Block a(8), b(8);
  auto* unknownIn = reinterpret_cast<HWAVEIN>(0x1234);
  auto* unknownOut = reinterpret_cast<HWAVEOUT>(0x1234);
  struct Step {
    const char* what;
    MMRESULT (*call)(HWAVEIN, HWAVEOUT, WAVEHDR*);
    MMRESULT expected;
  };
  auto inPrep = [](HWAVEIN i, HWAVEOUT, WAVEHDR* h) { return waveInPrepareHeader(i, h, kSize); };
  auto inAdd = [](HWAVEIN i, HWAVEOUT, WAVEHDR* h) { return waveInAddBuffer(i, h, kSize); };
  auto inUnprep = [](HWAVEIN i, HWAVEOUT, WAVEHDR* h) { return waveInUnprepareHeader(i, h, kSize); };
  auto outPrep = [](HWAVEIN, HWAVEOUT o, WAVEHDR* h) { return waveOutPrepareHeader(o, h, kSize); };
  auto outWrite = [](HWAVEIN, HWAVEOUT o, WAVEHDR* h) { return waveOutWrite(o, h, kSize); };
  auto outUnprep = [](HWAVEIN, HWAVEOUT o, WAVEHDR* h) { return waveOutUnprepareHeader(o, h, kSize); };
  const Step captureSteps[] = {
      {"add unprepared", inAdd, WAVERR_UNPREPARED},
      {"unprepare unprepared", inUnprep, MMSYSERR_NOERROR},
      {"prepare", inPrep, MMSYSERR_NOERROR},
      {"prepare again", inPrep, MMSYSERR_NOERROR},
      {"add", inAdd, MMSYSERR_NOERROR},
      {"add while queued", inAdd, WAVERR_STILLPLAYING},
      {"prepare while queued", inPrep, WAVERR_STILLPLAYING},
      {"unprepare while queued", inUnprep, WAVERR_STILLPLAYING},
  };
  for (const Step& s : captureSteps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.call(in, out, &a.header), s.expected);
  }
  EXPECT_EQ(a.flags() & (WHDR_PREPARED | WHDR_INQUEUE), WHDR_PREPARED | WHDR_INQUEUE);
  EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  EXPECT_EQ(inUnprep(in, out, &a.header), MMSYSERR_NOERROR);
  EXPECT_EQ(a.flags() & WHDR_PREPARED, 0u);

  const Step playbackSteps[] = {
      {"write unprepared", outWrite, WAVERR_UNPREPARED},
      {"prepare", outPrep, MMSYSERR_NOERROR},
      {"write", outWrite, MMSYSERR_NOERROR},
      {"write while queued", outWrite, WAVERR_STILLPLAYING},
      {"unprepare while queued", outUnprep, WAVERR_STILLPLAYING},
  };
  for (const Step& s : playbackSteps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.call(in, out, &b.header), s.expected);
  }
  // Prepared is 2, as the devices test it.
  EXPECT_EQ(b.flags() & WHDR_PREPARED, 2u);

  // Wrong sizes and null headers, on both sides.
  EXPECT_EQ(waveInPrepareHeader(in, &a.header, 32), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInAddBuffer(in, &a.header, kSize + 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInUnprepareHeader(in, nullptr, kSize), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(out, &a.header, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutWrite(out, nullptr, kSize), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutUnprepareHeader(out, &a.header, 32), MMSYSERR_INVALPARAM);

  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  // Closed, unknown and null handles: every call is refused, nothing crashes.
  for (HWAVEIN h : {in, unknownIn, static_cast<HWAVEIN>(nullptr)}) {
    EXPECT_EQ(waveInPrepareHeader(h, &a.header, kSize), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInAddBuffer(h, &a.header, kSize), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInUnprepareHeader(h, &a.header, kSize), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStop(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
  }
  for (HWAVEOUT h : {out, unknownOut, static_cast<HWAVEOUT>(nullptr)}) {
    EXPECT_EQ(waveOutPrepareHeader(h, &b.header, kSize), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(h, &b.header, kSize), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutUnprepareHeader(h, &b.header, kSize), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
  }
}

// Every kind of handle comes from one table: an open capture handle given to
// the playback calls (and the other way round), or a kernel handle given to
// either, is refused and leaves the open device as it was.
TEST_F(WaveTest, AHandleOfAnotherKindIsRefused) {
  HWAVEIN in = OpenIn();
  HWAVEOUT out = OpenOut();
  ASSERT_NE(reinterpret_cast<std::uintptr_t>(in), reinterpret_cast<std::uintptr_t>(out));
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  Block a(64);
  auto* inAsOut = reinterpret_cast<HWAVEOUT>(in);
  auto* outAsIn = reinterpret_cast<HWAVEIN>(out);
  for (HWAVEOUT h : {inAsOut, reinterpret_cast<HWAVEOUT>(event)}) {
    EXPECT_EQ(waveOutPrepareHeader(h, &a.header, kSize), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(h, &a.header, kSize), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
  }
  for (HWAVEIN h : {outAsIn, reinterpret_cast<HWAVEIN>(event)}) {
    EXPECT_EQ(waveInPrepareHeader(h, &a.header, kSize), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
  }
  EXPECT_EQ(CloseHandle(reinterpret_cast<HANDLE>(in)), FALSE);
  EXPECT_EQ(CloseHandle(event), TRUE);
  // Both devices are still open and work.
  ASSERT_EQ(waveInPrepareHeader(in, &a.header, kSize), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInUnprepareHeader(in, &a.header, kSize), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(WaveTest, CaptureFillsHeadersInOrderAndStopReturnsThePartialOne) {
  HWAVEIN in = OpenIn();
  Block a(6), b(6), c(6);
  for (Block* k : {&a, &b, &c}) {
    ASSERT_EQ(waveInPrepareHeader(in, &k->header, kSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &k->header, kSize), MMSYSERR_NOERROR);
  }
  sound->PushCapture(Ramp(16));
  EXPECT_EQ(sound->DeliverCapture(), 0u) << "nothing is recorded before start";
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  for (std::size_t chunk : {3, 5, 1, 7}) sound->DeliverCapture(chunk);  // uneven pieces: 16 samples
  EXPECT_EQ(a.data, Ramp(6, 1));
  EXPECT_EQ(b.data, Ramp(6, 7));
  EXPECT_EQ((std::vector<std::int16_t>{c.data.begin(), c.data.begin() + 4}), Ramp(4, 13));
  EXPECT_EQ(c.header.dwBytesRecorded, 8u);
  EXPECT_EQ(a.flags() & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), WHDR_DONE | WHDR_PREPARED);

  ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);
  sound->PushCapture(Ramp(4, 100));
  EXPECT_EQ(sound->DeliverCapture(), 0u) << "nothing is recorded after stop";
  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  const WPARAM h = reinterpret_cast<WPARAM>(in);
  EXPECT_EQ(Drain(), (std::vector<Note>{{MM_WIM_OPEN, h, 0},
                                        {MM_WIM_DATA, h, a.id()},
                                        {MM_WIM_DATA, h, b.id()},
                                        {MM_WIM_DATA, h, c.id()},
                                        {MM_WIM_CLOSE, h, 0}}));
  const auto returns = sound->Returns();
  ASSERT_EQ(returns.size(), 3u);
  EXPECT_EQ(returns[2].bytes, 8u);
}

TEST_F(WaveTest, ResetReturnsEveryQueuedHeaderAndCloseReturnsWhatIsLeft) {
  HWAVEIN in = OpenIn();
  Block a(4), b(4), c(4);
  for (Block* k : {&a, &b}) {
    waveInPrepareHeader(in, &k->header, kSize);
    waveInAddBuffer(in, &k->header, kSize);
  }
  waveInStart(in);
  sound->PushCapture(Ramp(2));
  sound->DeliverCapture();
  ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  EXPECT_EQ(a.header.dwBytesRecorded, 4u);
  EXPECT_EQ(b.header.dwBytesRecorded, 0u);
  // A header left queued at close comes back too.
  waveInPrepareHeader(in, &c.header, kSize);
  waveInAddBuffer(in, &c.header, kSize);
  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_FALSE(sound->CaptureOpen());
  const WPARAM h = reinterpret_cast<WPARAM>(in);
  EXPECT_EQ(Drain(), (std::vector<Note>{{MM_WIM_OPEN, h, 0},
                                        {MM_WIM_DATA, h, a.id()},
                                        {MM_WIM_DATA, h, b.id()},
                                        {MM_WIM_DATA, h, c.id()},
                                        {MM_WIM_CLOSE, h, 0}}));
  EXPECT_EQ(c.flags() & WHDR_INQUEUE, 0u);
}

TEST_F(WaveTest, CaptureWithoutQueuedHeadersDropsTheSamples) {
  HWAVEIN in = OpenIn();
  Block a(4);
  waveInPrepareHeader(in, &a.header, kSize);
  waveInStart(in);
  sound->PushCapture(Ramp(4));
  EXPECT_EQ(sound->DeliverCapture(), 4u);
  waveInAddBuffer(in, &a.header, kSize);
  sound->PushCapture(Ramp(4, 50));
  sound->DeliverCapture();
  EXPECT_EQ(a.data, Ramp(4, 50));
  waveInClose(in);
}

TEST_F(WaveTest, PlaybackTakesHeadersInOrderAndResetReturnsTheRest) {
  HWAVEOUT out = OpenOut();
  Block a(4), b(6), c(4);
  a.Fill(1);
  b.Fill(5);
  c.Fill(11);
  for (Block* k : {&a, &b, &c}) {
    ASSERT_EQ(waveOutPrepareHeader(out, &k->header, kSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &k->header, kSize), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(sound->DeliverPlayback(3), 3u);
  EXPECT_EQ(a.flags() & WHDR_DONE, 0u) << "not all of its samples are taken";
  sound->AdvanceFrames(3);  // 6 samples: the last one of a and 5 of b
  EXPECT_EQ(sound->Played(), Ramp(9, 1));
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  EXPECT_EQ(sound->PlaybackResets(), 1);
  EXPECT_EQ(sound->DeliverPlayback(), 0u) << "reset drops what was not played";
  for (Block* k : {&a, &b, &c}) EXPECT_EQ(k->flags() & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  ASSERT_EQ(waveOutUnprepareHeader(out, &a.header, kSize), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  const WPARAM h = reinterpret_cast<WPARAM>(out);
  EXPECT_EQ(Drain(), (std::vector<Note>{{MM_WOM_OPEN, h, 0},
                                        {MM_WOM_DONE, h, a.id()},
                                        {MM_WOM_DONE, h, b.id()},
                                        {MM_WOM_DONE, h, c.id()},
                                        {MM_WOM_CLOSE, h, 0}}));
}

TEST_F(WaveTest, CloseReturnsWrittenHeaders) {
  HWAVEOUT out = OpenOut();
  Block a(4);
  waveOutPrepareHeader(out, &a.header, kSize);
  waveOutWrite(out, &a.header, kSize);
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  EXPECT_FALSE(sound->PlaybackOpen());
  const WPARAM h = reinterpret_cast<WPARAM>(out);
  EXPECT_EQ(Drain(), (std::vector<Note>{{MM_WOM_OPEN, h, 0}, {MM_WOM_DONE, h, a.id()}, {MM_WOM_CLOSE, h, 0}}));
}

// Two threads refused with the same code and different reasons: the code's
// text is the latest reason, but each thread can still have the text of its
// own last refusal (a code it did not return last gives the code's text).
TEST_F(WaveTest, EachThreadKeepsTheTextOfItsOwnLastRefusal) {
  const WAVEFORMATEX format = Format();
  auto ThreadText = [](MMRESULT code) {
    char text[MAXERRORLENGTH] = {};
    EXPECT_EQ(platform::CopyThreadErrorText(code, text, sizeof text), MMSYSERR_NOERROR);
    return std::string(text);
  };
  std::promise<void> otherRefused;
  std::promise<void> ownRecorded;
  std::string playbackThreadText;
  std::string playbackThreadOtherCode;
  std::thread playbackThread([&] {
    HWAVEOUT out = nullptr;
    sound->FailNextPlaybackOpen(MMSYSERR_NOTENABLED, "the playback stream was not ready");
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOTENABLED);
    ownRecorded.set_value();
    otherRefused.get_future().wait();
    playbackThreadText = ThreadText(MMSYSERR_NOTENABLED);
    playbackThreadOtherCode = ThreadText(MMSYSERR_ALLOCATED);
  });
  ownRecorded.get_future().wait();
  HWAVEIN in = nullptr;
  sound->FailNextCaptureOpen(MMSYSERR_NOTENABLED, "the capture stream was not ready");
  EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOTENABLED);
  otherRefused.set_value();
  playbackThread.join();

  EXPECT_EQ(Text(MMSYSERR_NOTENABLED), "the capture stream was not ready");
  EXPECT_EQ(ThreadText(MMSYSERR_NOTENABLED), "the capture stream was not ready");
  EXPECT_EQ(playbackThreadText, "the playback stream was not ready");
  EXPECT_EQ(playbackThreadOtherCode, Text(MMSYSERR_ALLOCATED));
}

TEST_F(WaveTest, RefusalsCarryTheSoundSystemsReason) {
  HWAVEIN in = nullptr;
  HWAVEOUT out = nullptr;
  WAVEFORMATEX format = Format();
  sound->FailNextCaptureOpen(MMSYSERR_NODRIVER, "Cannot connect to the sound server: Connection refused");
  EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, self, 0, CALLBACK_THREAD), MMSYSERR_NODRIVER);
  EXPECT_EQ(Text(MMSYSERR_NODRIVER), "Cannot connect to the sound server: Connection refused");
  char text[MAXERRORLENGTH];
  EXPECT_EQ(waveOutGetErrorTextA(MMSYSERR_NODRIVER, text, sizeof text), MMSYSERR_NOERROR);
  EXPECT_STREQ(text, "Cannot connect to the sound server: Connection refused");
  EXPECT_EQ(Text(MMSYSERR_NODRIVER, 7), "Cannot") << "at most size - 1 characters";
  EXPECT_EQ(Text(MMSYSERR_NODRIVER, 1), "");

  sound->FailNextPlaybackOpen(MMSYSERR_ALLOCATED, "busy");
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, self, 0, CALLBACK_THREAD), MMSYSERR_ALLOCATED);
  EXPECT_EQ(Text(MMSYSERR_ALLOCATED), "busy");

  // The next open works; a refused start leaves recording off.
  in = OpenIn();
  Block a(4);
  waveInPrepareHeader(in, &a.header, kSize);
  waveInAddBuffer(in, &a.header, kSize);
  sound->FailNextCaptureStart(MMSYSERR_ERROR, "The capture stream has ended: Connection terminated");
  EXPECT_EQ(waveInStart(in), MMSYSERR_ERROR);
  EXPECT_EQ(Text(MMSYSERR_ERROR), "The capture stream has ended: Connection terminated");
  EXPECT_FALSE(sound->CaptureRunning());
  EXPECT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  EXPECT_TRUE(sound->CaptureRunning());
  waveInClose(in);

  // A code the layer refused by itself has its standard text again.
  EXPECT_EQ(waveInStart(in), MMSYSERR_INVALHANDLE);
  EXPECT_FALSE(Text(MMSYSERR_INVALHANDLE).empty());
  EXPECT_EQ(waveInGetErrorTextA(12345, text, sizeof text), MMSYSERR_BADERRNUM);
  EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_ERROR, nullptr, 10), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_ERROR, text, 0), MMSYSERR_INVALPARAM);
}

// The scripted system is driven from another thread than the one that owns
// the devices and receives their messages.
TEST_F(WaveTest, ScriptedClockRunsFromAnotherThread) {
  HWAVEIN in = OpenIn();
  Block a(4), b(4);
  for (Block* k : {&a, &b}) {
    waveInPrepareHeader(in, &k->header, kSize);
    waveInAddBuffer(in, &k->header, kSize);
  }
  waveInStart(in);
  sound->PushCapture(Ramp(8));
  HANDLE driver = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* s = static_cast<platform::ScriptedSoundSystem*>(p);
        for (int i = 0; i < 4; ++i) s->AdvanceFrames(1);
        return 0;
      },
      sound.get(), 0, nullptr);
  ASSERT_NE(driver, nullptr);
  MSG msg{};
  std::vector<LPARAM> got;
  while (got.size() < 2 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == MM_WIM_DATA) got.push_back(msg.lParam);
  }
  EXPECT_EQ(got, (std::vector<LPARAM>{a.id(), b.id()}));
  EXPECT_EQ(b.data, Ramp(4, 5));
  CloseHandle(driver);
  waveInClose(in);
}

}  // namespace
