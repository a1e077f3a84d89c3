// PlaybackPacer: keeps the sound buffered ahead of a playback stream at its
// target of two blocks, and follows the clock difference between capture and
// playback by steering the playback stream's rate.
//
// The backend calls OnArrival each time new blocks have been written, with
// what is buffered at that moment: what the server still holds (its own
// latency report) plus what waits in our queue. The answer says
//   silence  bytes of silence to write first: only when the server ran dry
//            (an underflow, a fresh or reset stream) or is far short (it
//            played a stall's worth at once when it woke),
//            up to where the latency stood (the target on a fresh stream);
//   drop     bytes to throw away from the oldest queued samples: what is
//            buffered beyond where the latency stood plus a tolerance (a
//            stall upstream piled blocks up), back to where it stood; and,
//            a few arrivals after such a jump (or the start), what the
//            latency then holds beyond where it stood (or the target);
//   rate     the playback stream's sample rate: the nominal rate while the
//            smoothed latency stays within a dead band of where it settled
//            (kSettleSeconds after the start, the target at the least;
//            agreeing clocks are never resampled), and beyond it slightly
//            above or below, in proportion to the excess, so that the
//            latency stops creeping. Below the target the band reaches no
//            further than half the margin (small blocks), so that a faster
//            playback clock never holds the stream at the edge of running
//            dry.
// Where the latency stands is the most that was buffered at the recent
// arrivals: a block that comes late (the capture side hands sound on in
// pieces) finds less buffered though the sound is no nearer, so the most is
// the measure that does not move with that lateness. Where it stands
// follows steady arrivals only: after the server ran out (a stall) the
// arrivals are checked against where it stood before, by their middle. A
// jump made at one arrival may have met a late one, which leaves the latency
// too high by the lateness: the check after the jump takes that off again;
// one that met an early arrival (or a report that showed too much) left it
// too low, and the check fills that in, once. The check after the start goes
// by what most of the arrivals show (their middle), so that one block that
// came early while the capture side settles is not taken for extra.
// Pure arithmetic: no allocation, no lock, no wait. One instance per stream,
// used by one thread at a time (the backend's loop thread).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class PlaybackPacer {
 public:
  // Dead band (at most a quarter of a block) and reaction of the rate
  // steering, and the tolerance of the drop, in seconds; the largest rate
  // change, relative.
  static constexpr double kDeadBandSeconds = 0.020;
  // ...but never less than this: what the servers report wanders by several
  // milliseconds at small blocks while the sound's real delay holds still
  // (PipeWire's by 6 ms within two minutes at 2048 samples), and a steered
  // stream is resampled for good.
  static constexpr double kDeadBandFloorSeconds = 0.010;
  static constexpr double kSteerSeconds = 4.0;      // an excess e gives e / 4 s of rate
  static constexpr double kSmoothingSeconds = 2.0;  // of the latency the rate follows
  static constexpr double kDropToleranceSeconds = 0.030;
  // A server that still plays is filled only when it is this far short: what
  // it plays at once when it wakes from a stall, never the unevenness of its
  // reports.
  static constexpr double kFillShortfallSeconds = 0.060;
  static constexpr double kMaxRateChange = 0.005;
  // The rate is steered this long after the start (and after each drop or
  // fill), around the latency reached then; before, it is the nominal one.
  static constexpr double kSettleSeconds = 10.0;
  // The target: two blocks and a fifth. The server reads ahead of what it
  // plays (a null sink by up to about a block); the fifth keeps the stream
  // from running dry just before a block comes.
  static constexpr std::size_t kMarginDivisor = 5;
  // Arrivals looked at for where the latency stands: those of about half a
  // second, at least kMinWindow, at most kWindow.
  static constexpr std::size_t kWindow = 8;
  static constexpr std::size_t kMinWindow = 3;
  static constexpr double kWindowSeconds = 0.5;
  // What the check after a jump (or the start) leaves alone: this, or a
  // 64th of a block where that is more, up to the most. What a server
  // reports at large blocks wanders further (PulseAudio's null sink by some
  // 10 ms at 65536 samples on a loaded machine), and trimming that throws
  // sound away for nothing a listener could tell. The most stays under half
  // a capture piece (1024 frames, 23 ms), so that a jump that met a late
  // piece is still taken back.
  static constexpr double kCheckToleranceSeconds = 0.004;
  static constexpr std::size_t kCheckToleranceDivisor = 64;
  static constexpr double kCheckToleranceMaxSeconds = 0.0116;
  // What the check after a jump fills, once: a drop made at an arrival that
  // found more buffered than the others (one that came early, or a report
  // from the server's first moments after a stall) left the latency more than
  // this short of where it stood. More than one of PipeWire's graph quanta
  // (1024 frames, 23 ms), by which its reports after a jump may be short for
  // a while though the sound is not.
  static constexpr double kCheckShortfallSeconds = 0.030;

  struct Step {
    std::size_t silence = 0;  // bytes, whole frames
    std::size_t drop = 0;     // bytes, whole frames
    std::uint32_t rate = 0;   // frames per second for the stream
  };

  // A fresh stream (or a new block size): nominal rate, nothing measured.
  void Restart(std::uint32_t nominalRate, std::size_t frameBytes);

  // New blocks were written. `buffered`: bytes the server holds plus bytes
  // queued (the new ones included); `queued`: bytes queued, the most that can
  // be dropped; `serverDry`: the server ran out of sound since the last call
  // (or never had any); `fresh`: the server's report is recent (an old one
  // may predate a stall: then nothing is dropped, measured or steered);
  // `now`: seconds on a steady clock.
  Step OnArrival(std::size_t buffered, std::size_t queued, std::size_t blockBytes, bool serverDry, bool fresh,
                 double now);

  // Between arrivals (the server's latency report was refreshed): bytes to
  // drop when what is buffered is beyond the target plus the tolerance even
  // now, else 0. Never silence, never a rate change.
  std::size_t Excess(std::size_t buffered, std::size_t queued, std::size_t blockBytes) const;

  std::uint32_t rate() const { return rate_; }
  // The smoothed distance from the target, seconds (positive: too much).
  double smoothedError() const { return smoothed_; }

 private:
  std::size_t Target(std::size_t blockBytes) const;
  // Where the latency stands (the target before anything is measured).
  std::size_t Reference(std::size_t blockBytes) const;
  std::size_t WindowFor(std::size_t blockBytes) const;
  // The most buffered over the arrivals seen since the last jump (or the
  // start), at most the last `window` of them.
  std::size_t RecentMost(std::size_t window) const;
  // The middle of the same arrivals (the upper one of an even count): what
  // most of them show, whether one came late or early.
  std::size_t RecentMiddle(std::size_t window) const;
  std::size_t Frames(double seconds) const;
  std::size_t CheckTolerance(std::size_t blockBytes) const;
  std::size_t Whole(std::size_t bytes) const { return bytes - bytes % frameBytes_; }

  std::uint32_t nominal_ = 44100;
  std::uint32_t rate_ = 44100;
  std::size_t frameBytes_ = 4;
  bool measured_ = false;
  double last_ = 0;      // time of the last arrival
  double smoothed_ = 0;  // seconds
  bool anchored_ = false;
  double anchor_ = 0;    // smoothed_ once settled: the latency the rate holds
  double since_ = 0;     // time of the first arrival, or of the last jump
  // Drops and fills: where the latency stands, bytes (0: not yet known);
  // what was buffered after the recent arrivals since the last jump; and
  // whether the arrivals after the last jump (or the start) are still to be
  // checked against it.
  std::size_t level_ = 0;
  std::size_t recent_[kWindow] = {};
  std::size_t seen_ = 0;
  bool checking_ = true;
  bool byMiddle_ = false;  // the check goes by the middle of the arrivals, not the most
  bool refilled_ = false;  // the check after the last stall's jump has filled
};

}  // namespace platform
