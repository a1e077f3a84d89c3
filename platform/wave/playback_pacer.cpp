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
}

std::size_t PlaybackPacer::Target(std::size_t blockBytes) const {
  return Whole(2 * blockBytes + blockBytes / kMarginDivisor);
}

std::size_t PlaybackPacer::Frames(double seconds) const {
  return static_cast<std::size_t>(seconds * nominal_) * frameBytes_;
}

std::size_t PlaybackPacer::Excess(std::size_t buffered, std::size_t queued, std::size_t blockBytes) const {
  const std::size_t target = Target(blockBytes);
  if (buffered <= target + Frames(kDropToleranceSeconds)) return 0;
  return Whole(std::min(buffered - target, queued));
}

PlaybackPacer::Step PlaybackPacer::OnArrival(std::size_t buffered, std::size_t queued, std::size_t blockBytes,
                                             bool serverDry, double now) {
  Step step;
  const std::size_t target = Target(blockBytes);
  if (serverDry && buffered < target) {
    step.silence = Whole(target - buffered);
  } else {
    step.drop = Excess(buffered, queued, blockBytes);
  }
  const std::size_t after = buffered + step.silence - step.drop;
  const double error = (static_cast<double>(after) - static_cast<double>(target)) /
                       (static_cast<double>(frameBytes_) * nominal_);
  if (step.silence != 0 || step.drop != 0 || !measured_) {
    // A jump: the latency starts again from here.
    smoothed_ = error;
    measured_ = true;
  } else {
    const double dt = std::max(0.0, now - last_);
    smoothed_ += (error - smoothed_) * (1.0 - std::exp(-dt / kSmoothingSeconds));
  }
  last_ = now;

  double beyond = 0;
  if (smoothed_ > kDeadBandSeconds) beyond = smoothed_ - kDeadBandSeconds;
  if (smoothed_ < -kDeadBandSeconds) beyond = smoothed_ + kDeadBandSeconds;
  const double change = std::clamp(beyond / kSteerSeconds, -kMaxRateChange, kMaxRateChange);
  rate_ = static_cast<std::uint32_t>(std::lround(nominal_ * (1.0 + change)));
  step.rate = rate_;
  return step;
}

}  // namespace platform
