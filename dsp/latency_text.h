// The latency figures of one block size as the main window shows them:
// BlockSamples / 44100 * factor seconds, formatted "%3.4f". factor is 0.5
// for the buffer latency (label 1029) and 0.25 for the total latency label
// (1037). Any thread; writes at most size bytes into text, terminated.
#pragma once

#include <cstddef>

void FormatLatency(char* text, std::size_t size, int blockSamples, double factor);
