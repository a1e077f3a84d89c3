#include "dsp/fft.h"

#include "dsp/bit_reverse.h"
#include "dsp/fft_stage.h"
#include "dsp/fft_twiddles.h"
#include "dsp/fp_state.h"
#include "dsp/simd_path.h"

namespace {

// Stages narrower than a block run block by block, so the block's points
// stay in one cache level through all of them (the butterflies of such a
// stage never leave their block; only the order of independent butterflies
// changes): 2048 points (16 KiB) for the first-level cache, then 65536
// (512 KiB) for the second.
constexpr int kBlocks[] = {2048, 65536};
// Without the table, a stage's twiddles are produced this many at a time on
// the stack.
constexpr int kRun = 256;

void StagePart(SimdPath path, float* data, int n, int h, const StageTwiddles& tw, int count, bool inverse) {
  if (h == 1 && path != SimdPath::X87 && n >= 8) {
    FirstStageAvx2(data, n);
    return;
  }
  // AVX-512 also takes whole stages h = 2, 4 of 16 points or more.
  if (path == SimdPath::Avx512 && (h >= 8 || (n >= 16 && count == h && tw.first == 0)))
    StagePartAvx512(data, n, h, tw, count, inverse);
  else if (path != SimdPath::X87 && h >= 4)
    StagePartAvx2(data, n, h, tw, count, inverse);
  else
    StagePartX87(data, n, h, tw, count, inverse);
}

// One stage with the recurrence run here, kRun twiddles at a time, in the
// transform's own direction.
void StageOnTheFly(SimdPath path, float* data, int n, int h, bool inverse) {
  const StageFactors f = FactorsOf(h, inverse ? -1 : +1);
  long double wr = 1.0L;
  long double wi = 0.0L;
  double wrHi[kRun], wrLo[kRun], wiHi[kRun], wiLo[kRun];
  for (int j0 = 0; j0 < h; j0 += kRun) {
    const int count = h - j0 < kRun ? h - j0 : kRun;
    const bool certifiable = RunRecurrence(f, wr, wi, count, wrHi, wrLo, wiHi, wiLo) == 1;
    StagePart(certifiable ? path : SimdPath::X87, data, n, h, StageTwiddles{wrHi, wrLo, wiHi, wiLo, j0}, count,
              false);
  }
}

// Whether stage h can run from the table in this direction.
bool FromTable(const TwiddleTable* table, int h, bool inverse) {
  const int log = __builtin_ctz(static_cast<unsigned>(h));
  return table != nullptr && h <= table->maxHalf && (!inverse || table->inverseMirrored[log]);
}

void Stage(SimdPath path, const TwiddleTable* table, float* data, int n, int h, bool inverse) {
  const int log = __builtin_ctz(static_cast<unsigned>(h));
  if (FromTable(table, h, inverse)) {
    const StageTwiddles tw{table->wrHi + h, table->wrLo + h, table->wiHi + h, table->wiLo + h, 0};
    StagePart(table->certifiable[log] ? path : SimdPath::X87, data, n, h, tw, h, inverse);
  } else {
    StageOnTheFly(path, data, n, h, inverse);
  }
}

// Stage h's twiddles from the table, if it has them in this direction and
// they are certifiable.
bool Tabled(const TwiddleTable* table, int h, bool inverse, StageTwiddles& tw) {
  if (!FromTable(table, h, inverse) || !table->certifiable[__builtin_ctz(static_cast<unsigned>(h))]) return false;
  tw = StageTwiddles{table->wrHi + h, table->wrLo + h, table->wiHi + h, table->wiLo + h, 0};
  return true;
}

// Several stages from h on (below end) of n points in one pass where a SIMD
// path and the table allow it: stages 1, 2, 4 together (AVX2; AVX-512 runs
// stages 2 and 4 eight lanes wide on their own, which measured faster), or
// h and 2h as one radix-4 pass. Returns how many stages were done, 0 for
// none.
int StageGroup(SimdPath path, const TwiddleTable* table, float* data, int n, int h, int end, bool inverse) {
  if (path == SimdPath::X87 || 2 * h >= end) return 0;
  StageTwiddles tw1{}, tw2{};
  if (h == 1) {
    if (path != SimdPath::Avx2 || 8 > end || !Tabled(table, 2, inverse, tw1) || !Tabled(table, 4, inverse, tw2) ||
        !ExactTwiddle(tw1, 1))
      return 0;
    FirstStagesAvx2(data, n, tw1, tw2, inverse);
    return 3;
  }
  const int width = path == SimdPath::Avx512 ? 8 : 4;
  if (h < width || !Tabled(table, h, inverse, tw1) || !Tabled(table, 2 * h, inverse, tw2)) return 0;
  if (path == SimdPath::Avx512)
    StagePairAvx512(data, n, h, tw1, tw2, inverse);
  else
    StagePairAvx2(data, n, h, tw1, tw2, inverse);
  return 2;
}

// Stages h, 2h, ... below `end` of n points, grouped where they can be.
void Stages(SimdPath path, const TwiddleTable* table, float* data, int n, int h, int end, bool inverse) {
  while (h < end) {
    const int done = StageGroup(path, table, data, n, h, end, inverse);
    if (done > 0) {
      h <<= done;
    } else {
      Stage(path, table, data, n, h, inverse);
      h *= 2;
    }
  }
}

void Transform(float* data, int n, bool inverse) {
  if (n < 2) return;
  const ScopedFpState fp;
  BitReverse(data, n);
  const SimdPath path = ActiveSimdPath();
  const TwiddleTable* table = CurrentTwiddleTable();
  int h = 1;
  for (const int block : kBlocks) {
    if (table == nullptr || n <= block) break;
    for (int s = 0; s < n; s += block)
      Stages(path, table, data + 2 * s, block, h, block, inverse);
    h = block;
  }
  Stages(path, table, data, n, h, n, inverse);
}

}  // namespace

int PrepareFft(int n) { return PrepareTwiddleTable(n); }

int FftPrepared() { return CurrentTwiddleTable() != nullptr ? 1 : 0; }

const char* FftPathName() { return SimdPathName(ActiveSimdPath()); }

void ForwardFft(float* data, int n) { Transform(data, n, false); }
void InverseFft(float* data, int n) { Transform(data, n, true); }
