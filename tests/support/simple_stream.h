// Test helper: opens a stream of libpulse's simple API on the private sound
// server for the tests that play a signal into marnivo_in or record
// marnivo_out.monitor: 16-bit stereo at 44100 Hz, a playback buffer of four
// chunks of `chunkFrames`, recording in pieces of one chunk. Null with the
// server's reason in *error when the stream cannot be opened. Any thread.
#pragma once

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cstdint>
#include <string>

namespace test_support {

inline pa_simple* OpenSimpleStream(pa_stream_direction_t direction, const char* device, const char* name,
                                   const char* client, std::uint32_t chunkFrames,
                                   std::string* error = nullptr) {
  constexpr std::uint32_t kBytesPerFrame = 4;
  const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, 44100, 2};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = 4 * chunkFrames * kBytesPerFrame;
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = chunkFrames * kBytesPerFrame;
  int code = 0;
  pa_simple* stream =
      pa_simple_new(nullptr, client, direction, device, name, &sampleFormat, nullptr, &attr, &code);
  if (stream == nullptr && error != nullptr) *error = std::string(device ? device : "the default device") + ": " + pa_strerror(code);
  return stream;
}

}  // namespace test_support
