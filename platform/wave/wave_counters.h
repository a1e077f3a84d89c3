// Process-wide counters of the wave layer, for tests and long runs: sound
// lost on either side (recorded bytes that found no queued header, written
// headers the sound system threw away unplayed), silence a backend added, the
// times a server ran a playback stream dry, and the playback rates a backend
// asked of the server while it steered the rate.
//
// Counted by the wave layer (under its own lock) and by the backends (on
// their loop threads, their lock held): relaxed atomic adds and stores only,
// no lock, no allocation, so they may be called on any block path. Read and
// reset from any thread; a read is a snapshot of each counter, not of all of
// them at one instant.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct WaveCounters {
  std::uint64_t captureBytesLost = 0;     // recorded while running, no header queued
  std::uint64_t playbackHeadersDropped = 0;  // headers marked WHDR_DROPPED (a lost block each)
  std::uint64_t playbackBytesDropped = 0;
  std::uint64_t playbackSilenceBytes = 0; // silence a backend wrote ahead of our samples
  std::uint64_t playbackUnderflows = 0;   // times the server told a playback stream ran dry
  std::uint64_t variableRateStreams = 0;  // playback streams switched to a variable rate
  std::uint64_t rateChanges = 0;          // rates asked other than the one before
  std::uint32_t lowestRate = 0;           // of the rates asked since the reset (0: none)
  std::uint32_t highestRate = 0;
};

WaveCounters ReadWaveCounters();
void ResetWaveCounters();

void CountCaptureBytesLost(std::size_t bytes);
// A header first marked WHDR_DROPPED counts once; every dropped byte counts.
void CountPlaybackDropped(bool newHeader, std::size_t bytes);
void CountPlaybackSilence(std::size_t bytes);
void CountPlaybackUnderflow();
void CountVariableRateStream();
// A rate asked of the server (the nominal one included, once steering began).
void CountPlaybackRate(std::uint32_t rate);

}  // namespace platform
