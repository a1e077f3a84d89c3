// PlaybackPacer against a model of a sound server whose playback clock runs
// faster or slower than the capture clock, and that stalls: blocks come every
// block's time on the capture clock; the server plays at its own clock, scaled
// by the rate the pacer asks, holds up to two blocks and leaves the rest in
// our queue. Deterministic: simulated time only.
#include "platform/wave/playback_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::PlaybackPacer;

constexpr double kRate = 44100;
constexpr std::size_t kFrame = 4;

struct Model {
  double blockFrames;
  double drift;            // playback clock relative to capture: +0.001 plays 0.1 % faster
  PlaybackPacer pacer;
  double server = 0;       // frames the server holds
  double queued = 0;       // frames in our queue
  double now = 0;          // seconds
  bool dry = true;
  std::size_t dropped = 0, silence = 0, rateChanges = 0;
  std::uint32_t lastRate = 44100;

  explicit Model(int blockSamples, double d) : blockFrames(blockSamples / 2.0), drift(d) {
    pacer.Restart(44100, kFrame);
  }

  // The server plays for `seconds` (nothing while stalled), pulling from our
  // queue up to its two blocks.
  void Play(double seconds, bool stalled) {
    if (!stalled) {
      server -= seconds * kRate * (1.0 + drift) * pacer.rate() / kRate;
      if (server < 0) {
        server = 0;
        dry = true;
      }
    }
    const double room = std::max(0.0, 2 * blockFrames - server);
    const double moved = std::min(room, queued);
    server += moved;
    queued -= moved;
  }

  // One block arrives; returns the latency (seconds) right after pacing.
  double Arrive() {
    queued += blockFrames;
    const auto bytes = [](double frames) { return static_cast<std::size_t>(std::llround(frames)) * kFrame; };
    const PlaybackPacer::Step step =
        pacer.OnArrival(bytes(server + queued), bytes(queued), bytes(blockFrames), dry, true, now);
    queued -= static_cast<double>(step.drop / kFrame);
    server += static_cast<double>(step.silence / kFrame);
    dropped += step.drop;
    silence += step.silence;
    dry = false;
    if (step.rate != lastRate) ++rateChanges;
    lastRate = step.rate;
    Play(0, false);
    return (server + queued) / kRate;
  }

  // Runs `seconds` of blocks, the server stalled during [stallFrom, stallFrom + stall).
  // Every `lateEvery`-th block (0: none) and the first after the stall come
  // `lateSeconds` after their time, as when the capture side hands sound on
  // in pieces; the latency returned is that of the sound (the time from
  // capture to playing), which a late block does not change.
  double Run(double seconds, double stallFrom = -1, double stall = 0) {
    const double period = blockFrames / kRate;
    double latency = 0;
    while (now < seconds) {
      const bool stalled = stallFrom >= 0 && now >= stallFrom && now < stallFrom + stall;
      ++blocks;
      const bool late = !stalled && ((lateEvery > 0 && blocks % lateEvery == 0) || wasStalled);
      double lateness = late ? lateSeconds : (blocks == earlyBlock ? -earlySeconds : 0.0);
      if (wasStalled && !stalled && earlyAfterStall > 0) lateness = -earlyAfterStall;
      Play(period + lateness - carried, stalled);
      now += period + lateness - carried;
      carried = lateness;
      wasStalled = stalled;
      if (stalled) {
        queued += blockFrames;  // capture keeps recording into our queue meanwhile
      } else {
        latency = Arrive() + lateness;
        if (now >= 60) lowest = std::min(lowest, latency);
      }
    }
    return latency;
  }

  int lateEvery = 0;
  double lateSeconds = 0;
  long earlyBlock = 0;  // this block (1 is the first; 0: none) comes earlySeconds before its time
  double earlySeconds = 0;
  double earlyAfterStall = 0;  // the first block after the stall comes this much before its time
  long blocks = 0;
  double carried = 0;  // lateness of the last arrival
  bool wasStalled = false;
  double lowest = 1e9;  // the least latency after an arrival from the first minute on, seconds
};

struct DriftCase {
  const char* name;
  int blockSamples;
  double drift;
};

class PacerDrift : public testing::TestWithParam<DriftCase> {};

// Thirty minutes with the clocks apart: the latency holds within 25 ms of its
// value a minute after the start, and nothing is dropped or filled.
TEST_P(PacerDrift, LatencyHoldsWithoutDropsOverHalfAnHour) {
  const DriftCase& c = GetParam();
  Model model(c.blockSamples, c.drift);
  const double atOneMinute = model.Run(60);
  const std::size_t silenceAtStart = model.silence;
  double worst = 0;
  char minutes[128] = {};
  std::size_t used = 0;
  for (int minute = 2; minute <= 30; ++minute) {
    const double latency = model.Run(60.0 * minute);
    worst = std::max(worst, std::abs(latency - atOneMinute));
    if (minute % 5 == 0 && used < sizeof minutes) {
      used += static_cast<std::size_t>(
          std::snprintf(minutes + used, sizeof minutes - used, " %.0f", latency * 1000));
    }
  }
  std::printf("[ pacer    ] %s: %.1f ms at 1 min, every 5 min:%s ms; worst %.1f ms off, rate %u Hz\n", c.name,
              atOneMinute * 1000, minutes, worst * 1000, model.pacer.rate());
  EXPECT_LT(worst, 0.025);
  EXPECT_EQ(model.dropped, 0u);
  EXPECT_EQ(model.silence, silenceAtStart);
  if (c.drift == 0) {
    EXPECT_EQ(model.rateChanges, 0u) << "agreeing clocks were resampled";
  }
  // A playback clock that runs fast holds the latency no further under the
  // target than half the margin (a tenth of a block) and what the
  // proportional steering needs for the clock difference: at 2048 samples a
  // deeper band leaves less than the server reads ahead of what it plays.
  if (c.drift > 0) {
    const double block = model.blockFrames / kRate;
    const double target = 2.2 * block;
    const double allowed =
        std::min(PlaybackPacer::kDeadBandSeconds, block / 10) + c.drift * PlaybackPacer::kSteerSeconds + 0.001;
    EXPECT_GE(model.lowest, target - allowed) << "the latency sank below the target";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacerDrift,
    testing::Values(DriftCase{"faster_2048", 2048, 0.001}, DriftCase{"slower_2048", 2048, -0.001},
                    DriftCase{"faster_16384", 16384, 0.001}, DriftCase{"slower_16384", 16384, -0.001},
                    DriftCase{"faster_65536", 65536, 0.001}, DriftCase{"slower_65536", 65536, -0.001},
                    DriftCase{"agreeing_16384", 16384, 0.0}),
    [](const testing::TestParamInfo<DriftCase>& info) { return std::string(info.param.name); });

struct StallCase {
  const char* name;
  int blockSamples;
  double stallSeconds;
};

class PacerStall : public testing::TestWithParam<StallCase> {};

// A stall piles blocks up in our queue: the backlog is thrown away and the
// latency comes back to where it was before the stall.
TEST_P(PacerStall, LatencyComesBackAfterTheStall) {
  const StallCase& c = GetParam();
  Model model(c.blockSamples, 0.0);
  const double before = model.Run(20);
  const double after = model.Run(40, 20, c.stallSeconds);
  EXPECT_NEAR(after, before, 0.025) << c.name;
  EXPECT_GT(model.dropped, 0u);
  EXPECT_LE(after * 2 * kRate / c.blockSamples, 2.25);
}

// Blocks that come late now and then (by one capture piece of 1024 frames):
// at the start the latency settles at the target, and a stall whose first
// block after it comes late leaves the latency where it was, not a piece
// higher. What was thrown away is counted as dropped.
TEST_P(PacerStall, LateBlocksMoveNeitherTheStartNorTheStall) {
  const StallCase& c = GetParam();
  Model model(c.blockSamples, 0.0);
  model.lateEvery = 3;
  model.lateSeconds = 1024 / kRate;
  const double before = model.Run(20);
  const double after = model.Run(40, 20, c.stallSeconds);
  const double block = c.blockSamples / 2.0 / kRate;
  std::printf("[ pacer    ] %s, late blocks: %.1f ms before (%.3f blocks), %.1f ms after\n", c.name, before * 1e3,
              before / block, after * 1e3);
  EXPECT_NEAR(after, before, 0.005) << c.name;
  // At 2048 samples a late piece is a whole block: the rate follows what the
  // blocks on time find, so the late ones do not steer the latency up.
  EXPECT_LE(before / block, 2.25) << c.name;
  EXPECT_GT(model.dropped, 0u);
}

// The first block after the stall comes early by one and a half capture
// pieces (35 ms):
// the drop made there finds more buffered than the arrivals on time will, and
// takes too much. The check after it fills that in, once, and the latency
// comes back to where it was.
TEST_P(PacerStall, AnEarlyBlockAfterTheStallLeavesTheLatencyWhereItWas) {
  const StallCase& c = GetParam();
  Model model(c.blockSamples, 0.0);
  model.earlyAfterStall = 1.5 * 1024 / kRate;
  const double before = model.Run(20);
  const std::size_t silenceBefore = model.silence;
  const double after = model.Run(40, 20, c.stallSeconds);
  std::printf("[ pacer    ] %s, early block after the stall: %.1f ms before, %.1f ms after, %zu bytes filled\n",
              c.name, before * 1e3, after * 1e3, model.silence - silenceBefore);
  // At 2048 samples the next blocks come within the early one's lead, and
  // what it leaves short is under what the check fills.
  EXPECT_NEAR(after, before, c.blockSamples == 2048 ? PlaybackPacer::kCheckShortfallSeconds : 0.005) << c.name;
  EXPECT_GT(model.dropped, 0u);
}

// A block that comes early within the first half second, by most of a
// capture piece (the capture side catching up after its start), finds more
// buffered for a moment, though its sound is no further from playing: nothing
// is thrown away for it, and the latency stays at the target.
TEST(PacerStart, ABlockThatComesEarlyIsNotThrownAway) {
  for (const int blockSamples : {2048, 4096, 16384, 65536}) {
    Model model(blockSamples, 0.0);
    const double block = blockSamples / 2.0 / kRate;
    model.earlyBlock = blockSamples <= 4096 ? 8 : 2;  // within the first look at the start
    model.earlySeconds = 0.9 * 1024 / kRate;
    const double latency = model.Run(20);
    EXPECT_EQ(model.dropped, 0u) << blockSamples;
    EXPECT_NEAR(latency / block, 2.2, 0.01) << blockSamples;
  }
}

// What PulseAudio reported at the start of a 65536-sample stream, under
// ThreadSanitizer beside the other tests: the server ran dry (a fresh
// stream), then what is buffered wanders around the target by some 10 ms
// though nothing plays faster or slower. That is no excess to trim at a
// block of 743 ms: nothing is thrown away (a check to 4 ms dropped 8 ms).
TEST(PacerStart, ReportsThatWanderAtALargeBlockThrowNothingAway) {
  struct Report {
    std::size_t held, queued;
  };
  const std::vector<Report> reports = {
      {136488, 153880}, {135232, 154440}, {134768, 155000}, {133368, 154148}, {136656, 150616},
      {136656, 150388}, {137964, 149796}, {137576, 149152}, {138008, 148504}, {135616, 152020},
      {136164, 151372}, {136924, 150644}, {137048, 149996}, {134468, 153392}, {134740, 152756}};
  constexpr std::size_t kBlock = 65536 / 2 * kFrame;
  const double period = 65536 / 2.0 / kRate;
  PlaybackPacer pacer;
  pacer.Restart(44100, kFrame);
  PlaybackPacer::Step step = pacer.OnArrival(kBlock, kBlock, kBlock, true, false, 0.0);
  EXPECT_GT(step.silence, 0u);
  double now = period;
  for (const Report& r : reports) {
    step = pacer.OnArrival(r.held + r.queued, r.queued, kBlock, false, true, now);
    EXPECT_EQ(step.drop, 0u) << "at " << now << " s";
    EXPECT_EQ(step.silence, 0u) << "at " << now << " s";
    now += period;
  }
}

// What a real server reported after a stall (PipeWire on a busy machine):
// the server ran out, and over the next arrivals what was buffered climbed
// back as it refilled and the capture side handed on what it held, each
// arrival by less than the drop's tolerance. Fed with what the server and
// our queue would hold had nothing been dropped (less what the pacer drops),
// the latency must come back to where it stood before the stall; had where
// it stands followed the climb, the stall would have left it 23 ms (2048
// samples, 3 s) or 70 ms (16384 samples, 0.5 s) higher for good.
TEST(PacerStall, ARefillThatClimbsInStepsIsTakenBack) {
  struct Report {
    std::size_t held, queued;
    bool dry;
  };
  struct RecordedStall {
    int blockSamples;
    double stallSeconds;
    Report steady;              // before the stall, many arrivals of it
    std::vector<Report> after;  // the arrivals after it; the last repeats
  };
  const std::vector<RecordedStall> stalls = {
      {2048, 3.0, {4908, 4096, false},
       {{832, 12288, true}, {4096, 15168, true}, {6128, 27456, true}, {6128, 31552, false}, {6128, 39744, false},
        {6128, 39744, false}}},
      {16384, 0.5, {36268, 35812, false}, {{10668, 65536, true}, {36272, 44004, false}, {36276, 48100, false}}},
  };
  for (const RecordedStall& stall : stalls) {
    PlaybackPacer pacer;
    pacer.Restart(44100, kFrame);
    const std::size_t block = static_cast<std::size_t>(stall.blockSamples) / 2 * kFrame;
    const double period = stall.blockSamples / 2.0 / kRate;
    double now = 0;
    std::size_t dropped = 0;
    std::size_t last = 0;
    const auto arrive = [&](const Report& r) {
      const std::size_t queued = r.queued - std::min(dropped, r.queued);
      const PlaybackPacer::Step step = pacer.OnArrival(r.held + queued, queued, block, r.dry, true, now);
      EXPECT_EQ(step.silence, 0u) << stall.blockSamples;
      dropped += step.drop;
      last = r.held + queued - step.drop;
      now += period;
    };
    for (int i = 0; i < 100; ++i) arrive(stall.steady);
    const std::size_t before = stall.steady.held + stall.steady.queued;
    now += stall.stallSeconds;
    for (const Report& r : stall.after) arrive(r);
    for (int i = 0; i < 20; ++i) arrive(stall.after.back());
    const double change = (static_cast<double>(last) - static_cast<double>(before)) / (kFrame * kRate);
    EXPECT_NEAR(change, 0.0, PlaybackPacer::kCheckToleranceSeconds) << stall.blockSamples;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacerStall,
    testing::Values(StallCase{"half_second_2048", 2048, 0.5}, StallCase{"one_second_16384", 16384, 1.0},
                    StallCase{"three_seconds_16384", 16384, 3.0}, StallCase{"three_seconds_65536", 65536, 3.0}),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
