// Test helper: installs gain curves of n entries in LeftGainCurve and
// RightGainCurve for the life of the object. Entries 2..n-1 get the given
// gain; entries 0 and 1, which hold no value in the program, get a NaN so
// that any read of them shows in the output. The previous curves come back
// afterwards.
#pragma once

#include <limits>
#include <memory>

#include "dsp/gain_curve.h"

class TestCurves {
 public:
  explicit TestCurves(int n, float gain = 1.0f)
      : n_(n), left_(new SharedFloat[n]), right_(new SharedFloat[n]),
        oldLeft_(LeftGainCurve), oldRight_(RightGainCurve) {
    const float poison = std::numeric_limits<float>::quiet_NaN();
    for (int e = 0; e < n; ++e) {
      left_[e] = e < 2 ? poison : gain;
      right_[e] = e < 2 ? poison : gain;
    }
    LeftGainCurve = left_.get();
    RightGainCurve = right_.get();
  }
  ~TestCurves() {
    LeftGainCurve = oldLeft_;
    RightGainCurve = oldRight_;
  }
  TestCurves(const TestCurves&) = delete;
  TestCurves& operator=(const TestCurves&) = delete;

  SharedFloat* left() { return left_.get(); }
  SharedFloat* right() { return right_.get(); }
  int size() const { return n_; }

 private:
  int n_;
  std::unique_ptr<SharedFloat[]> left_;
  std::unique_ptr<SharedFloat[]> right_;
  SharedFloat* oldLeft_;
  SharedFloat* oldRight_;
};
