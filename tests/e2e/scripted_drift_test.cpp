// Latency over a long simulated run where playback consumes 0.1 % faster or
// slower than capture records, through the real program path: the engine's
// devices and workers on the scripted sound system, whose served playback
// stream is paced by the backend's own PlaybackPacer (silence, drops, rate).
// Every input frame carries its own index (the equalizer is off, so the
// samples pass bit for bit), so the frame playing at any moment tells how
// long ago it was recorded. Over twenty simulated minutes the latency stays
// within 25 ms of its value a minute after START, no block is dropped and no
// silence is added after START; with agreeing clocks the rate never moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "audio/mm_out_device.h"
#include "engine/engine.h"
#include "platform/kernel/ui_thread.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/wave_counters.h"
#include "platform/window/test_observers.h"
#include "platform/window/window.h"

namespace {

constexpr double kRate = 44100;
constexpr double kMinutes = 20;
constexpr std::size_t kStepFrames = 256;  // the clock's tick: about 6 ms

// Frame k of the input: its index, low half left, high half right.
void Encode(std::uint32_t k, std::int16_t* frame) {
  frame[0] = static_cast<std::int16_t>(static_cast<std::uint16_t>(k & 0xFFFF));
  frame[1] = static_cast<std::int16_t>(static_cast<std::uint16_t>(k >> 16));
}
std::uint32_t Decode(const std::int16_t* frame) {
  return static_cast<std::uint32_t>(static_cast<std::uint16_t>(frame[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint16_t>(frame[1])) << 16;
}

struct SkewCase {
  const char* name;
  int blockSamples;
  double skew;
};
void PrintTo(const SkewCase& c, std::ostream* os) { *os << c.name; }

class ScriptedDrift : public testing::TestWithParam<SkewCase> {
 protected:
  void SetUp() override {
    platform::UseSoundSystem(sound);
    platform::SetMessageBoxObserver([this](const platform::MessageBoxRecord& record) {
      boxes.push_back(record.caption + ": " + record.text);
      return IDOK;
    });
  }
  void TearDown() override {
    DestroyEngine();
    platform::SetMessageBoxObserver({});
    platform::UseSoundSystem(nullptr);
  }

  // Ring slots of the playback device still prepared.
  static std::uint64_t PreparedSlots() {
    const mm_Out_Device* device = EnginePlaybackDevice();
    std::uint64_t n = 0;
    for (int i = 0; i < device->ringSize; ++i) n += device->ring[i].IsPrepared() != 0 ? 1 : 0;
    return n;
  }
  // Waits until the playback device has written `headers` headers (the
  // capture worker handed the block on) and its worker has freed every slot
  // the sound system returned, as both do well within a block's time on a
  // real machine; the simulated clock runs far faster. Serves the
  // user-interface calls meanwhile. False after a generous deadline.
  bool WaitForWritten(std::uint64_t headers) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sound->WrittenCalls() < headers ||
           PreparedSlots() > sound->WrittenCalls() - sound->PlaybackHeadersReturned()) {
      platform::ServeUiCalls();
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::yield();
    }
    return true;
  }

  std::shared_ptr<platform::ScriptedSoundSystem> sound = std::make_shared<platform::ScriptedSoundSystem>();
  std::vector<std::string> boxes;
};

TEST_P(ScriptedDrift, LatencyHoldsWithoutDropsOrFills) {
  const SkewCase& c = GetParam();
  const std::size_t blockFrames = static_cast<std::size_t>(c.blockSamples) / 2;
  sound->SetPlaybackClock(c.skew);
  platform::ResetWaveCounters();
  ASSERT_EQ(BuildEngine(nullptr, c.blockSamples), 1);
  EnginePlaybackDevice()->equalizerEnabled = 0;  // pass-through: the frame indices arrive intact
  StartEngine();
  ASSERT_TRUE(sound->CaptureRunning());

  std::vector<std::int16_t> block(2 * blockFrames);
  std::uint32_t pushed = 0;       // input frames pushed
  std::uint64_t delivered = 0;    // capture frames delivered (the capture clock)
  std::uint64_t blocksDone = 0;   // whole capture blocks delivered
  std::size_t playedSeen = 0;     // samples of the played record already looked at
  double reference = NAN;
  std::uint64_t silenceAtReference = 0;
  std::uint64_t droppedAtReference = 0;
  double worst = 0;
  int minute = 0;
  std::string minutes;
  const auto totalFrames = static_cast<std::uint64_t>(kMinutes * 60 * kRate);
  while (delivered < totalFrames) {
    if (sound->PendingCapture() < 2 * blockFrames * 2) {
      for (std::size_t k = 0; k < blockFrames; ++k) Encode(pushed + static_cast<std::uint32_t>(k), &block[2 * k]);
      sound->PushCapture(block);
      pushed += static_cast<std::uint32_t>(blockFrames);
    }
    sound->AdvanceFrames(kStepFrames);
    delivered += kStepFrames;
    // Each block recorded is handed on before the clock goes on.
    if (delivered / blockFrames > blocksDone) {
      blocksDone = delivered / blockFrames;
      ASSERT_TRUE(WaitForWritten(blocksDone)) << "block " << blocksDone << " never reached playback (written "
                                              << sound->WrittenCalls() << ", server holds "
                                              << sound->ServerHeldFrames() << " frames, rate "
                                              << sound->PlaybackRate() << " Hz, dropped "
                                              << platform::ReadWaveCounters().playbackHeadersDropped << ")";
    }
    // The frame playing now, against the capture clock.
    const std::vector<std::int16_t> played = sound->Played();
    if (played.size() < 2 || played.size() == playedSeen) continue;
    playedSeen = played.size();
    const std::uint32_t k = Decode(&played[played.size() - 2]);
    const double latency = (static_cast<double>(delivered) - static_cast<double>(k)) / kRate;
    const double at = static_cast<double>(delivered) / kRate;
    if (at >= 60 && std::isnan(reference)) {
      reference = latency;
      silenceAtReference = platform::ReadWaveCounters().playbackSilenceBytes;
      droppedAtReference = platform::ReadWaveCounters().playbackHeadersDropped;
    }
    if (!std::isnan(reference)) worst = std::max(worst, std::abs(latency - reference));
    if (at >= 60.0 * (minute + 1)) {
      ++minute;
      char text[32];
      std::snprintf(text, sizeof text, " %.1f", latency * 1e3);
      minutes += text;
    }
    sound->ClearPlayed();
    playedSeen = 0;
  }
  const platform::WaveCounters counters = platform::ReadWaveCounters();
  std::printf("[ drift    ] %s: latency by minute (ms):%s; worst %.1f ms off the value at one minute; "
              "rate %u Hz now, asked %u..%u Hz; blocks dropped %llu, silence %llu bytes, capture lost %llu bytes\n",
              c.name, minutes.c_str(), worst * 1e3, sound->PlaybackRate(), counters.lowestRate,
              counters.highestRate, static_cast<unsigned long long>(counters.playbackHeadersDropped),
              static_cast<unsigned long long>(counters.playbackSilenceBytes),
              static_cast<unsigned long long>(counters.captureBytesLost));
  StopEngine();
  EXPECT_LT(worst, 0.025);
  // As on the real servers, the first seconds may trim a block while the
  // start settles (and that is told); from the first minute on nothing goes.
  EXPECT_EQ(counters.playbackHeadersDropped, droppedAtReference) << "a block was dropped after the first minute";
  EXPECT_EQ(counters.captureBytesLost, 0u);
  EXPECT_EQ(counters.playbackSilenceBytes, silenceAtReference) << "silence was added after the first minute";
  if (c.skew == 0) {
    EXPECT_EQ(counters.rateChanges, 0u) << "agreeing clocks were resampled";
  } else {
    EXPECT_GT(counters.rateChanges, 0u) << "the rate never followed the other clock";
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedDrift,
                         testing::Values(SkewCase{"faster_2048", 2048, 0.001}, SkewCase{"slower_2048", 2048, -0.001},
                                         SkewCase{"faster_16384", 16384, 0.001},
                                         SkewCase{"slower_16384", 16384, -0.001},
                                         SkewCase{"faster_65536", 65536, 0.001},
                                         SkewCase{"slower_65536", 65536, -0.001},
                                         SkewCase{"agreeing_16384", 16384, 0.0}),
                         [](const testing::TestParamInfo<SkewCase>& c) { return std::string(c.param.name); });

}  // namespace
