// Which butterfly path the FFT runs on: the x87 unit alone, or the certified
// double-precision butterflies on AVX2+FMA or AVX-512 (F, DQ, VL) with the
// x87 unit for the lanes they cannot certify. Every path gives the same bits.
//
// The best path the CPU has, unless the environment variable MARNIVO_SIMD
// names one ("x87", "avx2", "avx512"); a named path the CPU lacks gives the
// best one below it. Decided once per process, on first use; any thread.
#pragma once

enum class SimdPath { X87, Avx2, Avx512 };

SimdPath ActiveSimdPath();
const char* SimdPathName(SimdPath path);
