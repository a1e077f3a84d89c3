// mm_Out_Device on the scripted sound system: format, ring order and wrap,
// lost slots, open/close, refused open, the settings reaching the transform,
// and the failures of its construction.
#include "audio/mm_out_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/fault_injection.h"
#include "platform/kernel/kernel.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/sound_system.h"
#include "platform/window/window.h"
#include "tests/audio/audio_test_support.h"

namespace {

using audio_test::BoxRecorder;
using audio_test::LabelWindow;
using audio_test::WaitUntil;

// Counted in samples of both channels together, as the played totals show: 2048 shorts are 1024
// stereo frames.
constexpr int kBlock = 2048;

// Blocks of different seeds share no value: seed b covers b * 1000 - 400 to b * 1000 + 596, and
// the next seed starts 4 higher. A sample therefore tells which block it came from. Seeds 0 to 32
// fit in a short; 33 would pass 32767.
std::vector<short> Block(int seed, int samples = kBlock) {
  std::vector<short> block(samples);
  for (int i = 0; i < samples; ++i) block[i] = static_cast<short>(seed * 1000 + (i % 997) - 400);
  return block;
}

class PlaybackDevice : public testing::Test {
 protected:
  // The scripted system has to be in place before a test opens its device. Tests keep the device
  // in a local variable, so it is destroyed before TearDown takes the system out again.
  void SetUp() override { platform::UseSoundSystem(sound); }
  void TearDown() override { platform::UseSoundSystem(nullptr); }

  // Pass-through settings: what is played is what was submitted.
  std::unique_ptr<mm_Out_Device> MakeDevice(int samples = kBlock) {
    auto device = std::make_unique<mm_Out_Device>(labels.handle(), samples);
    // A new device starts with the equalizer on, and comparing played samples with submitted ones
    // needs it off.
    device->equalizerEnabled = 0;
    return device;
  }

  // Slots are unprepared by the device's worker thread some time after their block comes back, so
  // tests poll this through WaitUntil instead of checking it once.
  bool AllSlotsFree(const mm_Out_Device& device) {
    for (int i = 0; i < device.ringSize; ++i) {
      if (device.ring[i].IsPrepared() != 0) return false;
    }
    return true;
  }

  std::shared_ptr<platform::ScriptedSoundSystem> sound =
      std::make_shared<platform::ScriptedSoundSystem>();
  LabelWindow labels;
};

// The derived fields follow from the first ones: 2 channels of 16 bits make a 4-byte frame, and
// 44100 frames of 4 bytes make 176400 bytes per second.
TEST_F(PlaybackDevice, BuildsTheStreamFormatAndKeepsItsBlockSize) {
  auto device = MakeDevice(16384);
  EXPECT_EQ(device->waveFormat.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(device->waveFormat.nChannels, 2);
  EXPECT_EQ(device->waveFormat.nSamplesPerSec, 44100u);
  EXPECT_EQ(device->waveFormat.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(device->waveFormat.nBlockAlign, 4);
  EXPECT_EQ(device->waveFormat.wBitsPerSample, 16);
  EXPECT_EQ(device->waveFormat.cbSize, 0);
  EXPECT_EQ(device->BlockSamplesOf(), 16384);
  EXPECT_FALSE(device->ConstructionFailed());
  EXPECT_EQ(WM_DEVICE_QUIT, 1029u);
  ASSERT_EQ(device->Open(), 1);
  // Reads the format back from the sound system, which shows that Open passed on the one the
  // constructor built.
  const WAVEFORMATEX opened = sound->LastFormat();
  EXPECT_EQ(opened.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(opened.nBlockAlign, 4);
}

// Builds the device directly, because MakeDevice would clear equalizerEnabled and hide its start
// value of 1.
TEST_F(PlaybackDevice, StartsWithItsStartValues) {
  auto device = std::make_unique<mm_Out_Device>(labels.handle(), kBlock);
  EXPECT_EQ(device->preampFactor.load(), 1.0f);
  EXPECT_EQ(device->equalizerEnabled.load(), 1);
  EXPECT_EQ(device->bufferLinkage.load(), 0);
  EXPECT_EQ(device->specialEffect.load(), 0);
  EXPECT_EQ(device->ringPosition, 0);
  EXPECT_EQ(device->ringSize, 8);
  for (int i = 0; i < device->ringSize; ++i) EXPECT_EQ(device->ring[i].sampleCount, kBlock);
  EXPECT_NE(device->workBuffer, nullptr);
  EXPECT_NE(device->scratchBuffer, nullptr);
  EXPECT_EQ(device->isOpen, 0);
  EXPECT_EQ(device->waveIn, nullptr);
  EXPECT_EQ(device->eventHandle, nullptr);
}

// Ten blocks through eight slots: blocks 8 and 9 land in slots 0 and 1 again, which leaves the
// position at 10 % 8 = 2. Each block is played and its slot freed before the next is submitted;
// otherwise block 8 could find slot 0 still busy and be lost.
TEST_F(PlaybackDevice, SlotsAreUsedInRingOrderAndWrapAfterSlotSeven) {
  auto device = MakeDevice();
  ASSERT_EQ(device->Open(), 1);
  std::vector<short> expected;
  for (int b = 0; b < 10; ++b) {
    const std::vector<short> block = Block(b);
    EXPECT_EQ(device->ringPosition, b % 8);
    EXPECT_EQ(device->SubmitBlock(block.data()), 1);
    expected.insert(expected.end(), block.begin(), block.end());
    ASSERT_EQ(sound->DeliverPlayback(), static_cast<std::size_t>(kBlock));
    ASSERT_TRUE(WaitUntil([&] { return AllSlotsFree(*device); }));
  }
  EXPECT_EQ(device->ringPosition, 2);
  const auto played = sound->Played();
  EXPECT_EQ(std::vector<short>(played.begin(), played.end()), expected);
  const auto returns = sound->Returns();
  ASSERT_EQ(returns.size(), 10u);
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(returns[b].message, MM_WOM_DONE);
    // Comparing the header's address, not its contents, proves which slot carried the block.
    EXPECT_EQ(returns[b].header, &device->ring[b % 8].waveHeader) << "block " << b;
  }
  // Every transformed block reports its equalizer time in label 1032.
  const std::string ms = labels.text(1032);
  // The search for a non-digit also finds nothing in an empty text, so emptiness is checked on its
  // own.
  EXPECT_FALSE(ms.empty());
  EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(labels.text(1021), "");
}

// Nothing is delivered while blocks are submitted, so all eight slots stay busy. Block 8 meets
// slot 0 and is lost, yet the position still moves on to 1; block 16 meets slot 0 a second time
// after a full lap.
TEST_F(PlaybackDevice, WithAllSlotsBusyEveryBlockIsLostWithTheSlotNumber) {
  auto device = MakeDevice();
  ASSERT_EQ(device->Open(), 1);
  // The vector is a temporary that is gone after this statement. The comparison at the end holds
  // because SubmitBlock copies the samples before it returns.
  for (int b = 0; b < 8; ++b) device->SubmitBlock(Block(b).data());
  EXPECT_EQ(labels.text(1021), "");
  for (int b = 8; b < 17; ++b) {
    const int slot = (b - 8) % 8;
    device->SubmitBlock(Block(b).data());
    // The label holds the latest loss only, with a trailing space. \xB0 is the degree sign as a
    // single Windows-1252 byte, and the space after it ends the hex escape.
    EXPECT_EQ(labels.text(1021), "LOST SYNCHRO IN BUFFER N\xB0 : " + std::to_string(slot) + " ");
    EXPECT_EQ(device->ringPosition, (slot + 1) % 8);
  }
  // Only the first eight blocks were queued.
  sound->DeliverPlayback();
  const auto played = sound->Played();
  ASSERT_EQ(played.size(), 8u * kBlock);
  for (int b = 0; b < 8; ++b) {
    const auto block = Block(b);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), played.begin() + b * kBlock)) << b;
  }
}

// Blocks the sound system throws away unplayed are told with their slot
// number; blocks that were played are never told.
struct DropCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  int playedBlocks;       // played whole before the drop
  // In samples rather than blocks, so that a drop can end in the middle of a slot.
  int droppedSamples;     // thrown away next
  // Each loss overwrites the one before, so with several lost slots this names the last.
  const char* status;     // label 1021 afterwards
};

class PlaybackDrops : public PlaybackDevice, public testing::WithParamInterface<DropCase> {};

// Four blocks fill slots 0 to 3. With no block played and 4096 samples dropped, slots 0 and 1 are
// lost, the label ends on 1, and 8192 - 4096 = 4096 samples are played.
TEST_P(PlaybackDrops, OnlyBlocksThrownAwayAreToldAsLost) {
  const DropCase& c = GetParam();
  auto device = MakeDevice();
  ASSERT_EQ(device->Open(), 1);
  for (int b = 0; b < 4; ++b) device->SubmitBlock(Block(b).data());
  // An explicit count of 0 must deliver nothing, unlike the call without an argument further down,
  // which plays all that is left.
  ASSERT_EQ(sound->DeliverPlayback(static_cast<std::size_t>(c.playedBlocks) * kBlock),
            static_cast<std::size_t>(c.playedBlocks) * kBlock);
  EXPECT_EQ(sound->DropPlayback(static_cast<std::size_t>(c.droppedSamples)), static_cast<std::size_t>(c.droppedSamples));
  sound->DeliverPlayback();  // the rest plays
  // Returned blocks are handled on the worker thread, so the label is read after all four slots
  // have been freed.
  ASSERT_TRUE(WaitUntil([&] { return AllSlotsFree(*device); }));
  EXPECT_EQ(labels.text(1021), c.status);
  EXPECT_EQ(sound->Played().size(), 4u * kBlock - static_cast<std::size_t>(c.droppedSamples));
}

// In the last case slots 0 and 1 play, then 1024 samples go missing from the first half of slot 2.
// Its second half and slot 3 still play, 7168 samples in all, but a slot cut in part counts as
// lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackDrops,
    testing::Values(DropCase{"nothing_dropped", 1, 0, ""},
                    DropCase{"slot_one_dropped_whole", 1, kBlock, "LOST SYNCHRO IN BUFFER N\xB0 : 1 "},
                    DropCase{"slots_zero_and_one_dropped", 0, 2 * kBlock, "LOST SYNCHRO IN BUFFER N\xB0 : 1 "},
                    DropCase{"slot_two_cut_in_part", 2, kBlock / 2, "LOST SYNCHRO IN BUFFER N\xB0 : 2 "}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// Three blocks are still queued at Close, with the position at 3. Close has to rewind it to 0, and
// the next Open has to find slot 0 usable again.
TEST_F(PlaybackDevice, FirstBlockAfterConstructionAndAfterCloseGoesToSlotZero) {
  auto device = MakeDevice();
  ASSERT_EQ(device->Open(), 1);
  device->SubmitBlock(Block(1).data());
  device->SubmitBlock(Block(2).data());
  device->SubmitBlock(Block(3).data());
  ASSERT_EQ(sound->Returns().size(), 0u);
  ASSERT_EQ(device->Close(), 1);
  EXPECT_EQ(device->ringPosition, 0);
  // Forgets the three headers handed back by the reset, so the single return counted below belongs
  // to block 4.
  sound->ClearReturns();
  ASSERT_EQ(device->Open(), 1);
  // The slots returned by the reset are unprepared once the worker runs again.
  ASSERT_TRUE(WaitUntil([&] { return AllSlotsFree(*device); }));
  // Submitted before the wait above had ended, this block could meet a slot 0 that is still
  // prepared and be lost.
  device->SubmitBlock(Block(4).data());
  sound->DeliverPlayback();
  const auto returns = sound->Returns();
  ASSERT_EQ(returns.size(), 1u);
  EXPECT_EQ(returns[0].header, &device->ring[0].waveHeader);
  const auto played = sound->Played();
  const auto block = Block(4);
  ASSERT_EQ(played.size(), block.size());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), played.begin()));
}

TEST_F(PlaybackDevice, OpenOnAnOpenDeviceOpensNothingAndResumesOnceMore) {
  auto device = MakeDevice();
  ASSERT_EQ(device->Open(), 1);
  EXPECT_EQ(device->Open(), 1);
  EXPECT_EQ(sound->PlaybackOpens(), 1);
  // Two resumes of a running thread leave it running: one Close halts it.
  ASSERT_EQ(device->Close(), 1);
  // SuspendThread returns the count from before the call, so 1 means halted exactly once. The
  // ResumeThread after it undoes this probe and leaves the worker as Close left it.
  EXPECT_EQ(SuspendThread(device->worker.threadHandle), 1u);
  ResumeThread(device->worker.threadHandle);
}

// The worker is created suspended and this device was never opened. Close must leave that count at
// 1 and has no stream to reset; the position is set by hand so that the rewind can be seen.
TEST_F(PlaybackDevice, CloseOnAClosedDeviceRewindsTheRingAndSucceeds) {
  auto device = MakeDevice();
  device->ringPosition = 5;
  EXPECT_EQ(device->Close(), 1);
  EXPECT_EQ(device->ringPosition, 0);
  EXPECT_EQ(sound->PlaybackResets(), 0);
  // The never-run worker was not suspended a second time.
  EXPECT_EQ(SuspendThread(device->worker.threadHandle), 1u);
  ResumeThread(device->worker.threadHandle);
}

TEST_F(PlaybackDevice, RefusedOpenShowsTheSoundSystemsTextAndQueuesNothing) {
  BoxRecorder boxes;
  auto device = MakeDevice();
  // Refuses one open and supplies the reason that the box must contain.
  sound->FailNextPlaybackOpen(MMSYSERR_NODRIVER, "Connection refused");
  EXPECT_EQ(device->Open(), 0);
  EXPECT_EQ(device->isOpen, 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("Connection refused"), std::string::npos) << boxes.boxes()[0].text;
  EXPECT_EQ(boxes.boxes()[0].caption, "Marnivo: Multimedia OUT System Error");
  EXPECT_EQ(boxes.boxes()[0].style, MB_ICONWARNING);
  EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
  EXPECT_EQ(SuspendThread(device->worker.threadHandle), 1u);  // not resumed
  ResumeThread(device->worker.threadHandle);
  // SubmitBlock still runs; the refused prepare leaves every slot free.
  for (int b = 0; b < 9; ++b) EXPECT_EQ(device->SubmitBlock(Block(b).data()), 1);
  // Nine blocks make one lap and one step. Had slot 0 stayed prepared, the ninth block would have
  // been reported as lost on label 1021.
  EXPECT_EQ(device->ringPosition, 1);
  EXPECT_TRUE(AllSlotsFree(*device));
  EXPECT_EQ(labels.text(1021), "");
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The preamp works with the equalizer off. Block 3 spans 2600 to 3596, so doubled it reaches at
// most 7192 and never comes near the limit of a short.
TEST_F(PlaybackDevice, TheSettingsReachTheTransform) {
  auto device = MakeDevice();
  device->preampFactor = 2.0f;
  ASSERT_EQ(device->Open(), 1);
  const auto block = Block(3);
  device->SubmitBlock(block.data());
  sound->DeliverPlayback();
  const auto played = sound->Played();
  ASSERT_EQ(played.size(), block.size());
  for (int i = 0; i < kBlock; ++i) ASSERT_EQ(played[i], static_cast<short>(block[i] * 2)) << i;
}

// Destroyed with a block still queued and the worker running: the destructor itself must reset the
// stream, once, and close it.
TEST_F(PlaybackDevice, DestroyingAnOpenDeviceClosesTheOutput) {
  auto device = MakeDevice();
  ASSERT_EQ(device->Open(), 1);
  device->SubmitBlock(Block(1).data());
  device.reset();
  EXPECT_FALSE(sound->PlaybackOpen());
  EXPECT_EQ(sound->PlaybackResets(), 1);
}

// Construction failures: the boxes in order, and a device that stays closed.
struct OutFailure {
  const char* name;
  platform::FaultPoint point;
  // How many allocations in a row fail at that point.
  int count;
  // Expected texts of all boxes, in the order shown.
  std::vector<std::string> boxes;
};

class PlaybackConstructionFailure : public PlaybackDevice,
                                    public testing::WithParamInterface<OutFailure> {};

// Puts the same part in a row the given number of times, then the tail: two texts 8 times plus a
// tail of two make 18.
std::vector<std::string> Repeat(std::vector<std::string> part, int times, std::vector<std::string> tail) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

// Shown last in each failing case, by the device's own constructor.
const char kOutError[] = "Error creating MM object class mm_Out_Device";

TEST_P(PlaybackConstructionFailure, ShowsTheBoxesAndNeverOpens) {
  BoxRecorder boxes;
  platform::FailNextAllocations(GetParam().point, GetParam().count);
  auto device = MakeDevice();
  // Disarms any failures left over, so that later allocations in the test are not hit.
  platform::FailNextAllocations(GetParam().point, 0);
  EXPECT_EQ(boxes.texts(), GetParam().boxes);
  EXPECT_EQ(boxes.boxes().back().caption, "Marnivo: Internal Error");
  EXPECT_EQ(boxes.boxes().back().style, MB_ICONERROR);
  EXPECT_TRUE(device->ConstructionFailed());
  EXPECT_EQ(device->workBuffer, nullptr);
  EXPECT_EQ(device->scratchBuffer, nullptr);
  boxes.clear();
  // A device whose construction failed refuses by itself: the sound system is not asked and no
  // further box appears.
  EXPECT_EQ(device->Open(), 0);
  EXPECT_EQ(sound->PlaybackOpens(), 0);
  EXPECT_TRUE(boxes.boxes().empty());
  // The worker thread exists even after a failed construction, still suspended from its creation.
  EXPECT_EQ(SuspendThread(device->worker.threadHandle), 1u);
  ResumeThread(device->worker.threadHandle);
}

// A count of 9 covers the eight slot constructors, two boxes each, and the first Resize, which
// ends the construction with kOutError. The ring case fails before any slot exists and shows that
// one box alone.
INSTANTIATE_TEST_SUITE_P(
    Faults, PlaybackConstructionFailure,
    testing::Values(
        // Every slot's constructor fails, then the first Resize.
        OutFailure{"Alloc", platform::FaultPoint::GlobalAlloc, 9,
                   Repeat({"Problem ALLOC dynamic memory", "Prob Init"}, 8,
                          {"Problem ALLOC dynamic memory", kOutError})},
        OutFailure{"Lock", platform::FaultPoint::GlobalLock, 9,
                   Repeat({"Problem LOCK dynamic memory", "Prob Init"}, 8,
                          {"Problem LOCK dynamic memory", kOutError})},
        // The ring array itself.
        OutFailure{"Ring", platform::FaultPoint::Heap, 1, {kOutError}}),
    [](const testing::TestParamInfo<OutFailure>& info) { return info.param.name; });

TEST_F(PlaybackDevice, SlotWithoutMemoryIsNeitherTransformedNorQueued) {
  BoxRecorder boxes;
  // Slot 0 gets no memory at all; the construction ends there.
  platform::FailNextAllocations(platform::FaultPoint::GlobalAlloc, 9);
  auto device = MakeDevice();
  platform::FailNextAllocations(platform::FaultPoint::GlobalAlloc, 0);
  ASSERT_EQ(device->ring[0].isAllocated, 0);
  // Drops the boxes of the construction, leaving those that SubmitBlock shows.
  boxes.clear();
  EXPECT_EQ(device->SubmitBlock(Block(1).data()), 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot copy to buffer, no memory allocated"});
  EXPECT_EQ(boxes.boxes()[0].caption, "Marnivo: Memory Error");
  EXPECT_EQ(boxes.boxes()[0].style, MB_ICONWARNING);
  // The position moves past a slot without memory as it does past a busy one, so the next block
  // tries slot 1.
  EXPECT_EQ(device->ringPosition, 1);
  EXPECT_EQ(device->ring[0].IsPrepared(), 0);
  // A transformed block writes its time to this label, so an empty text proves that the transform
  // was skipped.
  EXPECT_EQ(labels.text(1032), "");  // nothing transformed
}

}  // namespace
