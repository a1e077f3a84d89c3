// Measurements of the sound lab on interleaved 16-bit stereo stretches
// (44100 frames per second): tone levels, the lag between what was played
// and what came back, and the frequency response of one channel.
//
// Pure functions, any thread; they allocate (they are for test code only).
#pragma once

#include <cstdint>
#include <vector>

namespace e2e {

// Peak amplitude of the component at `hz` of one channel (0 left, 1 right):
// 2 |X(hz)| / N over the whole stretch, a single-bin DFT. Exact for a tone
// with a whole number of cycles in the stretch (whole hertz over a multiple
// of 44100 frames).
double ToneAmplitude(const std::vector<int16_t>& samples, int channel, double hz);
// Root mean square of one channel.
double Rms(const std::vector<int16_t>& samples, int channel);
double Db(double ratio);

// Power spectrum of one channel over the first `n` frames (n a power of two,
// Hann window): entry k is the power at k * 44100 / n hertz, for k < n / 2,
// in units common to all entries (compare entries, not absolute values).
std::vector<double> PowerSpectrum(const std::vector<int16_t>& samples, int channel, int n);

struct LagMatch {
  int64_t lag = 0;          // recorded frame r holds played frame r - lag
  double correlation = 0.0; // normalised correlation at that lag (1 = same shape)
};
// Finds where the recorded stretch (starting at recorded frame `recordedFirst`)
// sits in the played stretch (starting at played frame `playedFirst`), by
// cross-correlation of the left channels (through the equalizer's own FFT).
// The played stretch must cover every lag looked for.
LagMatch FindLag(const std::vector<int16_t>& played, int64_t playedFirst,
                 const std::vector<int16_t>& recorded, int64_t recordedFirst);

// Number of frames from the start of `recorded` on which its samples equal
// those of `played` (same alignment, both channels).
uint64_t EqualFrames(const std::vector<int16_t>& played, const std::vector<int16_t>& recorded);

struct ResponsePoint {
  double hz;
  double db;  // output over input
};
// Frequency response of one channel, output over input, by averaged
// cross-spectra (H1 = Sxy / Sxx, Hann window, segments of `segmentFrames`,
// half overlapping) of two aligned stretches. One point per FFT bin from 1.
std::vector<ResponsePoint> Response(const std::vector<int16_t>& input, const std::vector<int16_t>& output,
                                    int channel, int segmentFrames);
// Averages the points in bands `fraction` of an octave wide, centred on a
// log grid from `lowHz` to `highHz`.
std::vector<ResponsePoint> SmoothOctave(const std::vector<ResponsePoint>& points, double fraction,
                                        double lowHz, double highHz);

}  // namespace e2e
