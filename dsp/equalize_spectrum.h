// The spectrum stage of the equalizer: splits the packed stereo spectrum into
// the spectra of the two real channels, applies the per-bin gain curves, and
// recombines them, in place on the work buffer.
//
// Input: work holds n points (2n floats), the ForwardFft of l[t] + i*r[t] with
// point 0 already zero. scratch is 2n floats whose contents are irrelevant on
// entry. Output: work holds L' + i*R' with L' = gL*L and R' = gR*R, so the
// inverse transform again carries the left channel in the real parts and the
// right in the imaginary parts. n is a power of two, at least 2.
//
// Gains: bin k (1 <= k <= n/2) and its mirror n-k read entry GainEntryOfBin(k)
// of LeftGainCurve and RightGainCurve (gain_curve.h), which have n entries.
// If the curves are null (their allocation failed), or n < 4 (no entry of a
// curve that small holds a value), every gain is 1.0.
//
// Called by TransformBlock on the capture worker. Reads the curves without a
// lock while the user-interface thread may rewrite them (each entry whole).
// Never allocates, locks or waits.
#pragma once

// The curve entry that bin k reads: k + 1.
//
// Why: the curve places band b's control point at entry
// trunc((n-2) * F_b / 44100 + 2), so frequency f sits near entry
// (n-2) * f / 44100 + 2. Bin k lies at f = k * 44100 / n, which maps to
// 2 + (n-2) * k / n = k + 2 - 2k/n, truncated k + 1 for 1 <= k <= n/2. Reading
// k + 1 is therefore the same rule that placed the control points, run
// backwards: a band's full gain lands on the bin at, or one bin beside, its
// centre frequency at every block size. Entries 0 and 1 hold no value and are
// never read (the smallest entry read is 2), and the largest, n/2 + 1, is
// below n.
constexpr int GainEntryOfBin(int k) { return k + 1; }

void EqualizeSpectrum(float* work, float* scratch, int n);
