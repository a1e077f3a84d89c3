// The floating-point state the signal path's bit-exact arithmetic assumes,
// set for the lifetime of one ScopedFpState and put back afterwards.
//
// x87: 64-bit significand (extended precision), round to nearest, every
// exception masked. SSE (MXCSR): round to nearest, every exception masked,
// flush-to-zero and denormals-are-zero off. A caller may have changed any of
// these (a library, a test, a plug-in host); the transforms' results must not
// depend on it.
//
// Any thread; nests. Two control-register writes on entry and two on exit:
// no allocation, lock or wait.
#pragma once

class ScopedFpState {
 public:
  ScopedFpState() noexcept;
  ~ScopedFpState();
  ScopedFpState(const ScopedFpState&) = delete;
  ScopedFpState& operator=(const ScopedFpState&) = delete;

 private:
  unsigned short savedX87_;
  unsigned int savedMxcsr_;
};
