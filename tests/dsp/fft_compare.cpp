#include "fft_compare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "dsp/fft.h"
#include "plain_fft.h"

std::vector<float> RandomPoints(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-32768.0f, 32767.0f);
  std::vector<float> v(2 * static_cast<size_t>(n));
  for (float& x : v) x = dist(rng);
  return v;
}

void ExpectIdenticalToPlain(bool prepared) {
  for (int n : {1, 2, 4, 8, 64, 1024, 4096, 8192, 16384, 65536, 262144}) {
    for (int sign : {+1, -1}) {
      std::vector<float> ours = RandomPoints(n, static_cast<unsigned>(n * 7 + sign + 3));
      std::vector<float> plain = ours;
      if (sign > 0)
        ForwardFft(ours.data(), n);
      else
        InverseFft(ours.data(), n);
      PlainFft(plain.data(), n, sign);
      EXPECT_EQ(0, std::memcmp(ours.data(), plain.data(), ours.size() * sizeof(float)))
          << "n = " << n << ", sign = " << sign << ", prepared = " << prepared;
    }
  }
}
