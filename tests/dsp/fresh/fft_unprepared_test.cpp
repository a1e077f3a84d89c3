// The twiddle table is process-wide and, once built, stays: the case of a
// process that has none yet, and of a preparation that fails, needs a
// process of its own, so this binary holds only this test.
#include <gtest/gtest.h>

#include "dsp/fft.h"
#include "fft_compare.h"
#include "platform/kernel/fault_injection.h"

TEST(Fft, UnpreparedAndFailedPreparationStayBitIdenticalToPlainLoops) {
  ASSERT_EQ(0, FftPrepared());
  platform::FailNextAllocations(platform::FaultPoint::Heap, 1);
  EXPECT_EQ(0, PrepareFft(16384));
  EXPECT_EQ(0, FftPrepared());
  ExpectIdenticalToPlain(false);
}
