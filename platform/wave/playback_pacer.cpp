#include "platform/wave/playback_pacer.h"

#include <algorithm>
#include <cmath>

namespace platform {

void PlaybackPacer::Restart(std::uint32_t nominalRate, std::size_t frameBytes) {
  nominal_ = nominalRate;
  rate_ = nominalRate;
  frameBytes_ = frameBytes != 0 ? frameBytes : 1;
  measured_ = false;
  smoothed_ = 0;
  level_ = 0;
  seen_ = 0;
  checking_ = true;
  byMiddle_ = false;
  refilled_ = false;
}

std::size_t PlaybackPacer::WindowFor(std::size_t blockBytes) const {
  const double blockSeconds =
      static_cast<double>(blockBytes) / (static_cast<double>(frameBytes_) * nominal_);
  const auto arrivals = blockSeconds > 0 ? static_cast<std::size_t>(std::ceil(kWindowSeconds / blockSeconds)) : kWindow;
  return std::clamp(arrivals, kMinWindow, kWindow);
}

std::size_t PlaybackPacer::RecentMost(std::size_t window) const {
  const std::size_t count = std::min(seen_, window);
  std::size_t most = 0;
  for (std::size_t i = 0; i < count; ++i) most = std::max(most, recent_[i]);
  return most;
}

std::size_t PlaybackPacer::RecentMiddle(std::size_t window) const {
  const std::size_t count = std::min(seen_, window);
  if (count == 0) return 0;
  std::size_t sorted[kWindow];
  std::copy(recent_, recent_ + count, sorted);
  std::nth_element(sorted, sorted + count / 2, sorted + count);
  return sorted[count / 2];
}

std::size_t PlaybackPacer::Target(std::size_t blockBytes) const {
  return Whole(2 * blockBytes + blockBytes / kMarginDivisor);
}

std::size_t PlaybackPacer::Frames(double seconds) const {
  return static_cast<std::size_t>(seconds * nominal_) * frameBytes_;
}

std::size_t PlaybackPacer::CheckTolerance(std::size_t blockBytes) const {
  return std::clamp(Whole(blockBytes / kCheckToleranceDivisor), Frames(kCheckToleranceSeconds),
                    Frames(kCheckToleranceMaxSeconds));
}

std::size_t PlaybackPacer::Reference(std::size_t blockBytes) const {
  return level_ != 0 ? level_ : Target(blockBytes);
}

std::size_t PlaybackPacer::Excess(std::size_t buffered, std::size_t queued, std::size_t blockBytes) const {
  const std::size_t reference = Reference(blockBytes);
  if (buffered <= reference + Frames(kDropToleranceSeconds)) return 0;
  return Whole(std::min(buffered - reference, queued));
}

PlaybackPacer::Step PlaybackPacer::OnArrival(std::size_t buffered, std::size_t queued, std::size_t blockBytes,
                                             bool serverDry, bool fresh, double now) {
  Step step;
  if (!fresh) {
    // The server's last report is older than a stall may be: only a dry
    // server is filled; the rest waits for the next report.
    const std::size_t reference = Reference(blockBytes);
    if (serverDry && buffered < reference) step.silence = Whole(reference - buffered);
    step.rate = rate_;
    return step;
  }
  // Silence and drops bring the latency back to where it stood (the target
  // at first), so that a stall leaves it as it was before.
  const std::size_t reference = Reference(blockBytes);
  // Silence only where sound is missing already: the server ran dry, or it
  // played a stall's worth at once when it woke (more than the tolerance
  // short, which steady playing never is).
  const std::size_t shortfall = Frames(kFillShortfallSeconds);
  if ((serverDry && buffered < reference) || (queued > 0 && buffered + shortfall < reference)) {
    step.silence = Whole(reference - buffered);
  } else {
    step.drop = Excess(buffered, queued, blockBytes);
  }
  std::size_t after = buffered + step.silence - step.drop;
  const bool jumped = step.silence != 0 || step.drop != 0;
  // After the server ran out (a stall), what is buffered may climb back over
  // the next arrivals as the server refills and the capture side hands on
  // what it held, each arrival by less than the tolerance: where the latency
  // stands must not follow that climb, or the stall leaves the latency higher
  // for good. The arrivals after it are checked against where it stood
  // before, by their middle, so that one block that comes early in the
  // catching up is left alone.
  const bool stalled = level_ != 0 && serverDry;
  if (jumped || stalled) {
    // What the jump (or the stall) left is looked at afresh over the next
    // arrivals.
    seen_ = 0;
    checking_ = true;
    byMiddle_ = !jumped;
    refilled_ = false;
  } else {
    const std::size_t window = WindowFor(blockBytes);
    recent_[seen_ % window] = after;
    ++seen_;
    if (seen_ >= window) {
      if (checking_) {
        // The jump (or the start) met a late block: what it left is higher
        // than where the latency stood; that goes now. At the start, only
        // what most arrivals show: the capture side settles then, and a
        // block that came early finds more buffered for a moment; dropping
        // that runs the stream dry when the blocks come on time again.
        // After a jump, the most: a server that reads in steps (PipeWire's
        // quanta) shows what the jump left too high in some arrivals only.
        // After a stall that needed no jump, the middle again: the blocks
        // held up come one close upon another, early for a moment.
        checking_ = false;
        const std::size_t stood = Reference(blockBytes);
        const std::size_t seen = level_ == 0 || byMiddle_ ? RecentMiddle(window) : RecentMost(window);
        if (seen > stood + CheckTolerance(blockBytes)) {
          step.drop = Whole(std::min(seen - stood, queued));
          after -= step.drop;
          seen_ = 0;
          checking_ = true;
        } else if (level_ != 0 && !refilled_ && seen + Frames(kCheckShortfallSeconds) < stood) {
          // Short even at the most: the jump took too much. Once only, so
          // that reports which wander cannot fill and drop by turns.
          step.silence = Whole(stood - seen);
          after += step.silence;
          seen_ = 0;
          checking_ = true;
          refilled_ = true;
        }
      }
      // Steady arrivals: where the latency stands follows them (the rate
      // steering moves it slowly).
      if (!checking_) level_ = RecentMost(window);
    }
  }
  // The rate follows where the latency stands, the most buffered over the
  // recent arrivals, as the drops do: one that comes late finds less
  // buffered though its sound is no nearer, and a mean over the arrivals
  // takes that lateness for a latency short of the target.
  const std::size_t stands = seen_ > 0 ? RecentMost(WindowFor(blockBytes)) : after;
  const double error = (static_cast<double>(stands) - static_cast<double>(Target(blockBytes))) /
                       (static_cast<double>(frameBytes_) * nominal_);
  if (!measured_) {
    smoothed_ = error;
    measured_ = true;
    anchored_ = false;
    since_ = now;
  } else if (step.silence == 0 && step.drop == 0) {
    const double dt = std::max(0.0, now - last_);
    smoothed_ += (error - smoothed_) * (1.0 - std::exp(-dt / kSmoothingSeconds));
  } else {
    // After a jump the server's reports settle again before the rate is
    // steered anew.
    anchored_ = false;
    since_ = now;
  }
  last_ = now;

  // The latency the rate holds is the one reached once the stream has
  // settled (the server sizes its own buffering in the first seconds), but
  // never less than the target: a playback clock that ran fast until then
  // has eaten into the margin that keeps the stream from running dry.
  if (!anchored_ && now - since_ >= kSettleSeconds) {
    anchor_ = std::max(smoothed_, 0.0);
    anchored_ = true;
  }
  const double off = anchored_ ? smoothed_ - anchor_ : 0.0;
  // The dead band is at most a quarter of a block and at least the floor.
  // Below, it reaches no lower than half the margin under the target: the
  // server reads ahead of what it plays (a null sink by up to its own
  // latency, some 20 ms at 2048 samples), so at a 2048-sample block a
  // latency held 10 ms under the target (the floor) leaves nothing between
  // the last sample queued and the next block, and a block a little late
  // runs the stream dry.
  const double blockSeconds = static_cast<double>(blockBytes) / (static_cast<double>(frameBytes_) * nominal_);
  const double band = std::max(kDeadBandFloorSeconds, std::min(kDeadBandSeconds, blockSeconds / 4));
  const double below = std::min(band, anchor_ + blockSeconds / kMarginDivisor / 2);
  double beyond = 0;
  if (off > band) beyond = off - band;
  if (off < -below) beyond = off + below;
  const double change = std::clamp(beyond / kSteerSeconds, -kMaxRateChange, kMaxRateChange);
  rate_ = static_cast<std::uint32_t>(std::lround(nominal_ * (1.0 + change)));
  step.rate = rate_;
  return step;
}

}  // namespace platform
