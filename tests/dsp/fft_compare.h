// Comparison of ForwardFft/InverseFft with the plain loop nest, shared by the
// FFT tests of the main dsp binary and of the fresh-process binary.
#pragma once

#include <vector>

// 2n floats, uniform over the 16-bit range, reproducible from the seed.
std::vector<float> RandomPoints(int n, unsigned seed);

// Bit identity with the plain loop nest in both directions for sizes 1 to
// 262144; `prepared` only names the case in a failure message.
void ExpectIdenticalToPlain(bool prepared);
