#include "dsp/fft.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <utility>

#include "platform/kernel/fault_injection.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// Stages of half-width h <= kTableMaxHalf read their twiddles from the table;
// wider stages have few groups, so running the recurrence for them costs
// almost nothing per butterfly.
constexpr int kTableMaxHalf = 4096;
// Twiddles of one wide stage are produced this many at a time on the stack.
constexpr int kRun = 256;

struct Twiddle {
  long double wr;
  long double wi;
};

// Per direction, stage h's twiddles j = 0..h-1 at index h + j.
struct TwiddleTable {
  Twiddle forward[2 * kTableMaxHalf];
  Twiddle inverse[2 * kTableMaxHalf];
};

std::atomic<const TwiddleTable*> Table{nullptr};
std::mutex PrepareMutex;  // guards building the table (set-up only)

// The recurrence factors of the stage of half-width h.
struct StageFactors {
  float wpr;
  float wpi;
};

StageFactors FactorsOf(int h, int sign) {
  const long double theta = static_cast<long double>(sign) * kTwoPi / static_cast<long double>(2 * h);
  const long double wtemp = sinl(0.5L * theta);
  return {static_cast<float>(-2.0L * wtemp * wtemp), static_cast<float>(sinl(theta))};
}

// Advances (wr, wi) by one step, with the old wr in both formulas.
inline void Advance(long double& wr, long double& wi, const StageFactors& f) {
  const long double old = wr;
  wr = wr + (wr * f.wpr - wi * f.wpi);
  wi = wi * (f.wpr + 1.0L) + old * f.wpi;
}

void FillStage(Twiddle* out, int h, int sign) {
  const StageFactors f = FactorsOf(h, sign);
  long double wr = 1.0L;
  long double wi = 0.0L;
  for (int j = 0; j < h; ++j) {
    out[j] = {wr, wi};
    Advance(wr, wi, f);
  }
}

inline void Butterfly(float* a, float* b, long double wr, long double wi) {
  const long double tr = wr * b[0] - wi * b[1];
  const float ti = static_cast<float>(wr * b[1] + wi * b[0]);
  const float are = a[0];
  const float aim = a[1];
  b[0] = static_cast<float>(are - tr);
  a[0] = static_cast<float>(are + tr);
  // aim and ti are both floats: their float sum and difference equal the
  // extended ones rounded to float (the extended format has more than twice
  // the float's precision), so these two run on SSE and spare the x87 unit.
  b[1] = aim - ti;
  a[1] = aim + ti;
}

// The butterflies of twiddle j in the group at a and in the next group, with
// the twiddle loaded once for both.
inline void ButterflyPair(float* a, int h, long double wr, long double wi) {
  Butterfly(a, a + 2 * h, wr, wi);
  Butterfly(a + 4 * h, a + 6 * h, wr, wi);
}

void BitReverse(float* data, int n) {
  int q = 0;
  for (int p = 0; p < n; ++p) {
    if (q > p) {
      std::swap(data[2 * p], data[2 * q]);
      std::swap(data[2 * p + 1], data[2 * q + 1]);
    }
    int m = n / 2;
    while (m >= 1 && q >= m) {
      q -= m;
      m /= 2;
    }
    q += m;
  }
}

// Twiddles j0 .. j0+count-1 of the stage of half-width h (tw[0] is twiddle
// j0) applied to every group. Groups go outer so memory is walked forward;
// two groups share each twiddle load when the stage has more than one group
// (the group count is a power of two).
void StagePart(float* data, int n, int h, const Twiddle* tw, int j0, int count) {
  if (2 * h == n) {
    float* a = data + 2 * j0;
    for (int j = 0; j < count; ++j) Butterfly(a + 2 * j, a + 2 * (j + h), tw[j].wr, tw[j].wi);
    return;
  }
  for (int g = 0; g < n; g += 4 * h) {
    float* a = data + 2 * (g + j0);
    for (int j = 0; j < count; ++j) ButterflyPair(a + 2 * j, h, tw[j].wr, tw[j].wi);
  }
}

// One stage with the recurrence run here, kRun twiddles at a time; each run
// is applied to every group before the next run is produced.
void StageOnTheFly(float* data, int n, int h, int sign) {
  const StageFactors f = FactorsOf(h, sign);
  long double wr = 1.0L;
  long double wi = 0.0L;
  Twiddle run[kRun];
  for (int j0 = 0; j0 < h; j0 += kRun) {
    const int count = h - j0 < kRun ? h - j0 : kRun;
    for (int j = 0; j < count; ++j) {
      run[j] = {wr, wi};
      Advance(wr, wi, f);
    }
    StagePart(data, n, h, run, j0, count);
  }
}

void Transform(float* data, int n, int sign) {
  if (n < 2) return;
  BitReverse(data, n);
  const TwiddleTable* table = Table.load(std::memory_order_acquire);
  const Twiddle* tw = nullptr;
  if (table != nullptr) tw = sign > 0 ? table->forward : table->inverse;
  for (int h = 1; h < n; h *= 2) {
    if (tw != nullptr && h <= kTableMaxHalf)
      StagePart(data, n, h, tw + h, 0, h);
    else
      StageOnTheFly(data, n, h, sign);
  }
}

}  // namespace

int PrepareFft(int /*n*/) {
  std::lock_guard<std::mutex> lock(PrepareMutex);
  if (Table.load(std::memory_order_relaxed) != nullptr) return 1;
  if (platform::AllocationFails(platform::FaultPoint::Heap)) return 0;
  TwiddleTable* table = new (std::nothrow) TwiddleTable;
  if (table == nullptr) return 0;
  for (int h = 1; h <= kTableMaxHalf; h *= 2) {
    FillStage(table->forward + h, h, +1);
    FillStage(table->inverse + h, h, -1);
  }
  // Published once and kept for the life of the process: a transform running
  // on another thread may be reading it at any time.
  Table.store(table, std::memory_order_release);
  return 1;
}

int FftPrepared() { return Table.load(std::memory_order_acquire) != nullptr ? 1 : 0; }

const char* FftPathName() { return "x87"; }

void ForwardFft(float* data, int n) { Transform(data, n, +1); }
void InverseFft(float* data, int n) { Transform(data, n, -1); }
