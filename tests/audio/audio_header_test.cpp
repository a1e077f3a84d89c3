// AudioHeader: memory, header set-up, the prepared bit and the failure boxes.
#include "audio/audio_header.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/kernel/fault_injection.h"
#include "platform/kernel/kernel.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/sound_system.h"
#include "platform/window/window.h"
#include "tests/audio/audio_test_support.h"

namespace {

using audio_test::BoxRecorder;

// Also true for a block of no samples, so the tests check sampleCount separately.
bool AllZero(const AudioHeader& block) {
  for (int i = 0; i < block.sampleCount; ++i) {
    if (block.sampleData[i] != 0) return false;
  }
  return true;
}

TEST(AudioHeader, ConstructedBlockHolds4096ZeroSamples) {
  BoxRecorder boxes;
  AudioHeader block;
  EXPECT_EQ(block.isAllocated, 1);
  EXPECT_EQ(block.sampleCount, 4096);
  // 4096 samples of 2 bytes each.
  EXPECT_EQ(block.waveHeader.dwBufferLength, 8192u);
  EXPECT_EQ(block.waveHeader.lpData, reinterpret_cast<LPSTR>(block.sampleData));
  EXPECT_EQ(block.waveHeader.dwFlags, 0u);
  EXPECT_EQ(block.waveHeader.dwLoops, 0u);
  EXPECT_EQ(block.waveHeader.dwUser, 0u);
  EXPECT_TRUE(AllZero(block));
  EXPECT_TRUE(boxes.boxes().empty());
}

class AudioHeaderResize : public testing::TestWithParam<int> {};

TEST_P(AudioHeaderResize, GivesFreshZeroMemoryOfTheNewSize) {
  BoxRecorder boxes;
  AudioHeader block;
  for (int round = 0; round < 2; ++round) {  // the second round resizes to the current size
    // Setting the lowest bit makes each sample odd and so never zero, even where the cast cuts i
    // down: 65536 becomes 65537 and is stored as 1. Zeros found afterwards must therefore come
    // from Resize.
    for (int i = 0; i < block.sampleCount; ++i) block.sampleData[i] = static_cast<short>(i | 1);
    ASSERT_EQ(block.Resize(GetParam()), 1);
    EXPECT_EQ(block.isAllocated, 1);
    EXPECT_EQ(block.sampleCount, GetParam());
    EXPECT_EQ(block.waveHeader.dwBufferLength, static_cast<DWORD>(GetParam()) * 2);
    EXPECT_EQ(block.waveHeader.lpData, reinterpret_cast<LPSTR>(block.sampleData));
    EXPECT_TRUE(AllZero(block));
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// Covers a smaller size, the size a new block already has, and larger ones. The last needs 1048576
// bytes, so a length kept in 16 bits would fail.
INSTANTIATE_TEST_SUITE_P(Sizes, AudioHeaderResize, testing::Values(2048, 4096, 16384, 524288));

TEST(AudioHeader, FreeMemoryOnAnUnallocatedBlockChangesNothing) {
  BoxRecorder boxes;
  {
    AudioHeader block;
    ASSERT_EQ(block.FreeMemory(), 1);
    EXPECT_EQ(block.isAllocated, 0);
    // The handle's value is kept to show that the second FreeMemory does not even reset the
    // member.
    const HGLOBAL handle = block.memoryHandle;
    EXPECT_EQ(block.FreeMemory(), 1);
    EXPECT_EQ(block.isAllocated, 0);
    EXPECT_EQ(block.memoryHandle, handle);
  }  // destroyed without memory: no box
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(AudioHeader, IsPreparedReturnsTwoWhileTheSoundSystemHoldsTheHeader) {
  auto sound = std::make_shared<platform::ScriptedSoundSystem>();
  platform::UseSoundSystem(sound);
  // The derived fields must agree: 2 channels of 2 bytes make a 4-byte frame, and 44100 frames a
  // second make 176400 bytes.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  {
    AudioHeader block;
    EXPECT_EQ(block.IsPrepared(), 0);
    waveOutPrepareHeader(out, &block.waveHeader, sizeof(WAVEHDR));
    // The answer is the value of the WHDR_PREPARED bit, 2, not 1, so callers should test it
    // against 0 or 2.
    EXPECT_EQ(block.IsPrepared(), 2);
    waveOutUnprepareHeader(out, &block.waveHeader, sizeof(WAVEHDR));
    EXPECT_EQ(block.IsPrepared(), 0);
  }
  waveOutClose(out);
  platform::UseSoundSystem(nullptr);
}

TEST(AudioHeader, FailedAllocationAtConstructionShowsTheMemoryBoxThenProbInit) {
  // Has to exist before the block, as the boxes are shown from the block's constructor.
  BoxRecorder boxes;
  platform::FailNextAllocations(platform::FaultPoint::GlobalAlloc, 1);
  {
    AudioHeader block;
    EXPECT_EQ(block.isAllocated, 0);
    EXPECT_EQ(block.waveHeader.lpData, nullptr);  // header not set up
    EXPECT_EQ(block.waveHeader.dwBufferLength, 0u);
  }
  // Counted after the block is gone, so two boxes also means that destroying an unallocated block
  // adds none.
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, "Problem ALLOC dynamic memory");
  EXPECT_EQ(boxes.boxes()[0].caption, "Marnivo: Memory Error");
  EXPECT_EQ(boxes.boxes()[0].style, MB_ICONWARNING);
  EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
  EXPECT_EQ(boxes.boxes()[1].text, "Prob Init");
  EXPECT_EQ(boxes.boxes()[1].caption, "Marnivo: AudioHeader Error");
  EXPECT_EQ(boxes.boxes()[1].style, MB_OK);
  EXPECT_EQ(boxes.boxes()[1].owner, nullptr);
}

TEST(AudioHeader, FailedLockShowsTheLockBoxAndFreesTheObject) {
  BoxRecorder boxes;
  platform::FailNextAllocations(platform::FaultPoint::GlobalLock, 1);
  AudioHeader block;
  EXPECT_EQ(block.isAllocated, 0);
  ASSERT_EQ(boxes.texts(), (std::vector<std::string>{"Problem LOCK dynamic memory", "Prob Init"}));
  EXPECT_EQ(boxes.boxes()[0].caption, "Marnivo: Memory Error");
  EXPECT_EQ(boxes.boxes()[0].style, MB_ICONWARNING);
  // The object is gone already: freeing it again is refused.
  ASSERT_NE(block.memoryHandle, nullptr);
  // GlobalFree returns null on success and the handle itself on refusal. The check for a null
  // handle comes first because null would compare equal here and prove nothing.
  EXPECT_EQ(GlobalFree(block.memoryHandle), block.memoryHandle);
}

TEST(AudioHeader, FailedResizeLeavesTheBlockUnallocatedWithOnlyTheMemoryBox) {
  BoxRecorder boxes;
  AudioHeader block;
  // Copied now, since Resize may overwrite the member while the test still needs the first handle.
  const HGLOBAL old = block.memoryHandle;
  platform::FailNextAllocations(platform::FaultPoint::GlobalAlloc, 1);
  EXPECT_EQ(block.Resize(16384), 0);
  EXPECT_EQ(block.isAllocated, 0);
  // The count already holds the requested size although there is no memory, so isAllocated, not
  // sampleCount, tells whether samples may be touched.
  EXPECT_EQ(block.sampleCount, 16384);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Problem ALLOC dynamic memory"});
  // The earlier memory was released before the new allocation.
  EXPECT_EQ(GlobalFree(old), old);
  // A later Resize gets memory again.
  EXPECT_EQ(block.Resize(2048), 1);
  EXPECT_EQ(block.isAllocated, 1);
}

// Follows the lock count. The block holds one lock and the test adds a second; each release
// attempt drops one, finds one left and is refused. The test locks again after each attempt,
// bringing the count back to 2, so that AllocateMemory and then the destructor meet the same
// refusal.
TEST(AudioHeader, RefusedReleaseKeepsTheMemoryAndShowsProbDestroying) {
  BoxRecorder boxes;
  HGLOBAL handle = nullptr;
  {
    AudioHeader block;
    // Copied because the memory outlives the block and must be freed after it.
    handle = block.memoryHandle;
    short* const data = block.sampleData;
    ASSERT_NE(GlobalLock(handle), nullptr);  // a second lock: the release is refused
    EXPECT_EQ(block.FreeMemory(), 0);
    EXPECT_EQ(block.isAllocated, 1);
    GlobalLock(handle);  // FreeMemory's unlock took one lock away
    EXPECT_EQ(block.AllocateMemory(), 0);  // no box, old memory kept
    EXPECT_EQ(block.isAllocated, 1);
    EXPECT_EQ(block.sampleData, data);
    // Neither refused call has shown a box, so the one found below comes from the destructor.
    EXPECT_TRUE(boxes.boxes().empty());
    GlobalLock(handle);
  }
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Prob destroying ~"});
  EXPECT_EQ(boxes.boxes()[0].caption, "Marnivo: AudioHeader Error");
  EXPECT_EQ(boxes.boxes()[0].style, MB_OK);
  // Give the object back ourselves.
  while (GlobalUnlock(handle) != 0) {
  }
  // Works only once the loop above has dropped the remaining locks; null means the object was
  // released.
  EXPECT_EQ(GlobalFree(handle), nullptr);
}

}  // namespace
