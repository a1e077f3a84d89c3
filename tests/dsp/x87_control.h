// The x87 control word, read and set, for tests that hand the transform a
// hostile caller state (precision and rounding bits 8 to 11).
#pragma once

inline unsigned short X87Control() {
  unsigned short cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

inline void SetX87Control(unsigned short cw) { asm volatile("fldcw %0" : : "m"(cw)); }
