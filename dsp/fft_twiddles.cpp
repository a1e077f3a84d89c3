#include "dsp/fft_twiddles.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "dsp/fp_state.h"
#include "platform/kernel/fault_injection.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// The smallest table built: the stages of every transform up to 8192 points.
constexpr int kMinPoints = 8192;

// Advances (wr, wi) by one step, with the old wr in both formulas.
inline void Advance(long double& wr, long double& wi, const StageFactors& f) {
  const long double old = wr;
  wr = wr + (wr * f.wpr - wi * f.wpi);
  wi = wi * (f.wpr + 1.0L) + old * f.wpi;
}

// hi = w rounded to double, lo = w - hi (exact); 1 when w is 0 or its
// magnitude lies in [2^-800, 2].
inline int Split(long double w, double& hi, double& lo) {
  hi = static_cast<double>(w);
  lo = static_cast<double>(w - static_cast<long double>(hi));
  const long double a = fabsl(w);
  return a == 0.0L || (a >= 0x1p-800L && a <= 2.0L) ? 1 : 0;
}

struct OwnedTable {
  TwiddleTable view;
  double* storage;
};

std::atomic<const TwiddleTable*> Current{nullptr};
std::mutex PrepareMutex;  // guards building and the list of tables (set-up only)
// Every table ever published, kept for the life of the process: a transform
// on another thread may still read an older one.
OwnedTable Tables[32];
int TableCount = 0;

}  // namespace

StageFactors FactorsOf(int h, int sign) {
  const long double theta = static_cast<long double>(sign) * kTwoPi / static_cast<long double>(2 * h);
  const long double wtemp = sinl(0.5L * theta);
  return {static_cast<float>(-2.0L * wtemp * wtemp), static_cast<float>(sinl(theta))};
}

int RunRecurrence(const StageFactors& f, long double& wr, long double& wi, int count, double* wrHi,
                  double* wrLo, double* wiHi, double* wiLo) {
  int usable = 1;
  for (int j = 0; j < count; ++j) {
    usable &= Split(wr, wrHi[j], wrLo[j]);
    usable &= Split(wi, wiHi[j], wiLo[j]);
    Advance(wr, wi, f);
  }
  return usable;
}

const TwiddleTable* CurrentTwiddleTable() { return Current.load(std::memory_order_acquire); }

int PrepareTwiddleTable(int n) {
  std::lock_guard<std::mutex> lock(PrepareMutex);
  const TwiddleTable* current = Current.load(std::memory_order_relaxed);
  if (current != nullptr && 2 * current->maxHalf >= n) return 1;
  if (TableCount == 32) return 0;
  int points = kMinPoints;
  while (points < n) points *= 2;
  double* storage = platform::NewArray<double>(4 * static_cast<std::size_t>(points));
  if (storage == nullptr) return 0;
  ScopedFpState fp;
  OwnedTable& t = Tables[TableCount];
  t.storage = storage;
  double* wrHi = storage;
  double* wrLo = storage + points;
  double* wiHi = storage + 2 * points;
  double* wiLo = storage + 3 * points;
  t.view.maxHalf = points / 2;
  t.view.wrHi = wrHi;
  t.view.wrLo = wrLo;
  t.view.wiHi = wiHi;
  t.view.wiLo = wiLo;
  for (bool& m : t.view.inverseMirrored) m = false;
  for (bool& c : t.view.certifiable) c = false;
  wrHi[0] = wrLo[0] = wiHi[0] = wiLo[0] = 0.0;  // index 0 belongs to no stage
  int log = 0;
  for (int h = 1; h <= points / 2; h *= 2, ++log) {
    const StageFactors f = FactorsOf(h, +1);
    const StageFactors g = FactorsOf(h, -1);
    t.view.inverseMirrored[log] = f.wpr == g.wpr && f.wpi == -g.wpi && std::signbit(f.wpi) != std::signbit(g.wpi);
    long double wr = 1.0L;
    long double wi = 0.0L;
    t.view.certifiable[log] = RunRecurrence(f, wr, wi, h, wrHi + h, wrLo + h, wiHi + h, wiLo + h) == 1;
  }
  ++TableCount;
  Current.store(&t.view, std::memory_order_release);
  return 1;
}
