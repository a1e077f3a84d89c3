// The twiddle factors of the FFT's stages (internal to dsp/fft*.cpp).
//
// Stage h (half-width h: butterflies between points h apart) uses twiddles
// j = 0..h-1 from the recurrence started at (1, 0) with the float factors of
// FactorsOf(h, sign), every step in x87 extended precision (Advance). Each
// extended value w is kept exactly as two doubles: hi = w rounded to the
// nearest double and lo = w - hi (at most 11 significant bits, so exact);
// (long double)hi + lo gives w back bit for bit.
//
// The shared table holds the forward twiddles of every stage up to its
// maxHalf, stage h at index h..2h-1. The inverse twiddles of a stage are the
// forward ones conjugated, except twiddle 0 whose imaginary part stays +0:
// the inverse factors are (wpr, -wpi) exactly, and a recurrence run with -wpi
// from (1, +0) gives (wr, -wi) at every step (rounding to nearest is
// symmetric about zero). PrepareTwiddleTable checks the factors of every
// stage and marks a stage whose inverse factors are not the exact mirror; the
// inverse of such a stage runs its own recurrence.
#pragma once

struct StageFactors {
  float wpr;
  float wpi;
};

StageFactors FactorsOf(int h, int sign);

// count consecutive twiddles of one stage starting at twiddle `first`
// (element 0 of each array is twiddle `first`).
struct StageTwiddles {
  const double* wrHi;
  const double* wrLo;
  const double* wiHi;
  const double* wiLo;
  int first;
};

// A run of the recurrence: writes count twiddles split into the four arrays
// and advances (wr, wi) past them. Returns 1 when every part written is 0 or
// between 2^-800 and 2 in magnitude (what the certified butterflies assume,
// fft_certificate.h), else 0.
int RunRecurrence(const StageFactors& f, long double& wr, long double& wi, int count, double* wrHi,
                   double* wrLo, double* wiHi, double* wiLo);

struct TwiddleTable {
  int maxHalf;  // stages h = 1..maxHalf are present
  const double* wrHi;
  const double* wrLo;
  const double* wiHi;
  const double* wiLo;
  bool inverseMirrored[32];  // by log2(h)
  bool certifiable[32];      // by log2(h): RunRecurrence returned 1
};

// The newest table, or nullptr before the first successful PrepareTwiddleTable.
// Any thread; a table once published is never changed or freed.
const TwiddleTable* CurrentTwiddleTable();
// Builds (set-up only) a table covering every stage of an n-point transform
// unless one does already. 1 when such a table exists afterwards, 0 when the
// allocation failed.
int PrepareTwiddleTable(int n);
