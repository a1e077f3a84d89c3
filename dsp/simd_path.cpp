#include "dsp/simd_path.h"

#include <cstdlib>
#include <cstring>

namespace {

SimdPath BestOfCpu() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return SimdPath::Avx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SimdPath::Avx2;
  return SimdPath::X87;
}

SimdPath Choose() {
  const SimdPath best = BestOfCpu();
  const char* wanted = std::getenv("MARNIVO_SIMD");
  if (wanted == nullptr) return best;
  SimdPath asked = best;
  if (std::strcmp(wanted, "x87") == 0) asked = SimdPath::X87;
  else if (std::strcmp(wanted, "avx2") == 0) asked = SimdPath::Avx2;
  else if (std::strcmp(wanted, "avx512") == 0) asked = SimdPath::Avx512;
  return static_cast<int>(asked) < static_cast<int>(best) ? asked : best;
}

}  // namespace

SimdPath ActiveSimdPath() {
  static const SimdPath path = Choose();
  return path;
}

const char* SimdPathName(SimdPath path) {
  switch (path) {
    case SimdPath::Avx512: return "avx512";
    case SimdPath::Avx2: return "avx2";
    case SimdPath::X87: break;
  }
  return "x87";
}
