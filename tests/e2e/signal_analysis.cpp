#include "tests/e2e/signal_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "dsp/fft.h"
#include "tests/e2e/test_signals.h"

namespace e2e {
namespace {

int NextPowerOfTwo(uint64_t n) {
  int size = 1;
  while (static_cast<uint64_t>(size) < n) size <<= 1;
  return size;
}

}  // namespace

double ToneAmplitude(const std::vector<int16_t>& samples, int channel, double hz) {
  const size_t frames = samples.size() / 2;
  if (frames == 0) return 0.0;
  // The rotation is advanced by multiplication and renormalised now and then,
  // which stays accurate over millions of frames.
  const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
  std::complex<double> rotation = 1.0;
  std::complex<double> sum = 0.0;
  for (size_t t = 0; t < frames; ++t) {
    sum += static_cast<double>(samples[2 * t + channel]) * rotation;
    rotation *= step;
    if ((t & 1023) == 1023) rotation /= std::abs(rotation);
  }
  return 2.0 * std::abs(sum) / static_cast<double>(frames);
}

double Rms(const std::vector<int16_t>& samples, int channel) {
  const size_t frames = samples.size() / 2;
  if (frames == 0) return 0.0;
  double sum = 0.0;
  for (size_t t = 0; t < frames; ++t) {
    const double x = samples[2 * t + channel];
    sum += x * x;
  }
  return std::sqrt(sum / static_cast<double>(frames));
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

std::vector<double> PowerSpectrum(const std::vector<int16_t>& samples, int channel, int n) {
  std::vector<float> data(2 * static_cast<size_t>(n), 0.0f);
  const size_t frames = std::min(samples.size() / 2, static_cast<size_t>(n));
  for (size_t t = 0; t < frames; ++t) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(t) / n);
    data[2 * t] = static_cast<float>(w * samples[2 * t + channel]);
  }
  ForwardFft(data.data(), n);
  std::vector<double> power(static_cast<size_t>(n / 2));
  for (int k = 0; k < n / 2; ++k) power[k] = std::norm(std::complex<double>(data[2 * k], data[2 * k + 1]));
  return power;
}

LagMatch FindLag(const std::vector<int16_t>& played, int64_t playedFirst,
                 const std::vector<int16_t>& recorded, int64_t recordedFirst) {
  const size_t inFrames = played.size() / 2;
  const size_t outFrames = recorded.size() / 2;
  const int n = NextPowerOfTwo(inFrames + outFrames);
  std::vector<float> in(2 * static_cast<size_t>(n), 0.0f);
  std::vector<float> out(2 * static_cast<size_t>(n), 0.0f);
  for (size_t t = 0; t < inFrames; ++t) in[2 * t] = played[2 * t];
  for (size_t t = 0; t < outFrames; ++t) out[2 * t] = recorded[2 * t];
  ForwardFft(in.data(), n);
  ForwardFft(out.data(), n);
  // in * conj(out), transformed back: c[l] = n * sum_u in[u + l] out[u].
  for (int k = 0; k < n; ++k) {
    const std::complex<double> a(in[2 * k], in[2 * k + 1]);
    const std::complex<double> b(out[2 * k], out[2 * k + 1]);
    const std::complex<double> c = a * std::conj(b);
    in[2 * k] = static_cast<float>(c.real());
    in[2 * k + 1] = static_cast<float>(c.imag());
  }
  InverseFft(in.data(), n);
  // Only offsets at which the whole recorded stretch lies in the played one.
  size_t best = 0;
  double bestValue = -1e300;
  for (size_t l = 0; l + outFrames <= inFrames; ++l) {
    if (in[2 * l] > bestValue) {
      bestValue = in[2 * l];
      best = l;
    }
  }
  double energyIn = 0.0, energyOut = 0.0;
  for (size_t t = 0; t < outFrames; ++t) {
    const double a = played[2 * (t + best)];
    const double b = recorded[2 * t];
    energyIn += a * a;
    energyOut += b * b;
  }
  LagMatch match;
  // recorded[u] matches played[u + best]: recorded frame recordedFirst + u
  // holds played frame playedFirst + best + u.
  match.lag = recordedFirst - (playedFirst + static_cast<int64_t>(best));
  const double norm = std::sqrt(energyIn * energyOut) * n;
  match.correlation = norm > 0.0 ? bestValue / norm : 0.0;
  return match;
}

uint64_t EqualFrames(const std::vector<int16_t>& played, const std::vector<int16_t>& recorded) {
  const size_t frames = std::min(played.size(), recorded.size()) / 2;
  for (size_t t = 0; t < frames; ++t) {
    if (played[2 * t] != recorded[2 * t] || played[2 * t + 1] != recorded[2 * t + 1]) return t;
  }
  return frames;
}

std::vector<ResponsePoint> Response(const std::vector<int16_t>& input, const std::vector<int16_t>& output,
                                    int channel, int segmentFrames) {
  const size_t frames = std::min(input.size(), output.size()) / 2;
  const int n = segmentFrames;
  std::vector<double> window(static_cast<size_t>(n));
  for (int t = 0; t < n; ++t) window[t] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / n);
  std::vector<double> sxx(static_cast<size_t>(n / 2), 0.0);
  std::vector<std::complex<double>> sxy(static_cast<size_t>(n / 2), 0.0);
  std::vector<float> x(2 * static_cast<size_t>(n)), y(2 * static_cast<size_t>(n));
  for (size_t start = 0; start + static_cast<size_t>(n) <= frames; start += static_cast<size_t>(n / 2)) {
    for (int t = 0; t < n; ++t) {
      x[2 * t] = static_cast<float>(window[t] * input[2 * (start + t) + channel]);
      y[2 * t] = static_cast<float>(window[t] * output[2 * (start + t) + channel]);
      x[2 * t + 1] = 0.0f;
      y[2 * t + 1] = 0.0f;
    }
    ForwardFft(x.data(), n);
    ForwardFft(y.data(), n);
    for (int k = 1; k < n / 2; ++k) {
      const std::complex<double> a(x[2 * k], x[2 * k + 1]);
      const std::complex<double> b(y[2 * k], y[2 * k + 1]);
      sxx[k] += std::norm(a);
      sxy[k] += std::conj(a) * b;
    }
  }
  std::vector<ResponsePoint> points;
  for (int k = 1; k < n / 2; ++k) {
    if (sxx[k] <= 0.0) continue;
    points.push_back({static_cast<double>(k) * kRate / n, Db(std::abs(sxy[k]) / sxx[k])});
  }
  return points;
}

std::vector<ResponsePoint> SmoothOctave(const std::vector<ResponsePoint>& points, double fraction,
                                        double lowHz, double highHz) {
  std::vector<ResponsePoint> smooth;
  const double half = std::pow(2.0, fraction / 2.0);
  for (double centre = lowHz; centre <= highHz * 1.0001; centre *= std::pow(2.0, fraction)) {
    double sum = 0.0;
    int count = 0;
    for (const ResponsePoint& p : points) {
      if (p.hz >= centre / half && p.hz < centre * half) {
        sum += std::pow(10.0, p.db / 10.0);  // average power gains
        ++count;
      }
    }
    if (count > 0) smooth.push_back({centre, 10.0 * std::log10(sum / count)});
  }
  return smooth;
}

}  // namespace e2e
