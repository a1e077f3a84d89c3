#include "dsp/latency_text.h"

#include <cstdio>

void FormatLatency(char* text, std::size_t size, int blockSamples, double factor) {
  const long double seconds = static_cast<long double>(static_cast<double>(blockSamples)) / 44100;
  const double value = static_cast<double>(seconds * factor);
  std::snprintf(text, size, "%3.4f", value);
}
