// The byte stream that a fuzz target interprets, and the check that stops it.
//
// FuzzInput hands out the input's bytes as small numbers and choices; once the
// bytes are used up every read gives 0, so an interpreter can read freely and
// stops when empty() says so. FUZZ_CHECK aborts with a message when an
// invariant of the platform layer fails: libFuzzer reports the abort as a
// crash and keeps the input. Trace prints a step when FUZZ_TRACE is set.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition, what)                                                   \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "invariant failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, \
                   what, #condition);                                                 \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

namespace fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return used_ >= size_; }
  std::uint8_t Byte() { return used_ < size_ ? data_[used_++] : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(U16()) | (static_cast<std::uint32_t>(U16()) << 16); }
  std::uint64_t U64() { return static_cast<std::uint64_t>(U32()) | (static_cast<std::uint64_t>(U32()) << 32); }
  // A number in [0, count); count > 0.
  unsigned Below(unsigned count) { return Byte() % count; }
  bool Bit() { return (Byte() & 1) != 0; }
  // Up to maxBytes raw bytes (length chosen by the input), never holding a NUL.
  std::string Text(std::size_t maxBytes) {
    std::size_t length = U16() % (maxBytes + 1);
    std::string text;
    text.reserve(length);
    while (length-- > 0 && !empty()) {
      const char c = static_cast<char>(Byte());
      text.push_back(c != '\0' ? c : ' ');
    }
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// FUZZ_TRACE=1 in the environment prints each step (for reading a crash).
[[gnu::format(printf, 1, 2)]] inline void Trace(const char* format, ...) {
  static const bool on = std::getenv("FUZZ_TRACE") != nullptr;
  if (!on) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

}  // namespace fuzz
