#include "dsp/fp_state.h"

#include <xmmintrin.h>

namespace {

// Precision control 11 (64-bit), rounding control 00 (nearest), all six
// exceptions masked; bit 6 is reserved and reads as one.
constexpr unsigned short kX87Control = 0x037F;
// All six exceptions masked, round to nearest, FTZ (bit 15) and DAZ (bit 6)
// clear, no sticky flags.
constexpr unsigned int kMxcsr = 0x1F80;

}  // namespace

ScopedFpState::ScopedFpState() noexcept : savedX87_(0), savedMxcsr_(_mm_getcsr()) {
  asm volatile("fnstcw %0" : "=m"(savedX87_));
  const unsigned short control = kX87Control;
  asm volatile("fldcw %0" : : "m"(control));
  _mm_setcsr(kMxcsr);
}

ScopedFpState::~ScopedFpState() {
  asm volatile("fldcw %0" : : "m"(savedX87_));
  _mm_setcsr(savedMxcsr_);
}
