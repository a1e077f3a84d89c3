// mm_In_Device on the scripted sound system, linked to a real playback device
// in pass-through: what is played is what the capture worker handed on.
#include "audio/mm_in_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/mm_out_device.h"
#include "platform/kernel/fault_injection.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_inspection.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/sound_system.h"
#include "platform/window/window.h"
#include "tests/audio/audio_test_support.h"

namespace {

using audio_test::BoxRecorder;
using audio_test::LabelWindow;
using audio_test::WaitUntil;

constexpr int kBlock = 2048;

std::vector<std::int16_t> Ramp(int first, int samples) {
  std::vector<std::int16_t> ramp(samples);
  for (int i = 0; i < samples; ++i) ramp[i] = static_cast<std::int16_t>(first + i);
  return ramp;
}

// Suspend count of a worker, left unchanged: 0 running, 1 halted.
DWORD SuspendCount(const mm_Device& device) {
  const DWORD count = SuspendThread(device.worker.threadHandle);
  ResumeThread(device.worker.threadHandle);
  return count;
}

bool InEventExists() { return platform::EventNameExists("InEvent"); }

class CaptureDevice : public testing::Test {
 protected:
  void SetUp() override { platform::UseSoundSystem(sound); }
  void TearDown() override {
    input.reset();
    output.reset();
    platform::UseSoundSystem(nullptr);
  }

  void Build(int samples = kBlock) {
    input = std::make_unique<mm_In_Device>(labels.handle(), samples);
    output = std::make_unique<mm_Out_Device>(labels.handle(), samples);
    output->equalizerEnabled = 0;
    input->AttachOutput(output.get());
  }

  // Pulls playback until `samples` samples have been played.
  bool WaitPlayed(std::size_t samples) {
    return WaitUntil([&] {
      sound->DeliverPlayback();
      return sound->Played().size() >= samples;
    });
  }

  // A START after a halt: the worker resumes, and a block recorded now is
  // played as it was recorded.
  void ExpectStartStreamsABlock() {
    ASSERT_EQ(input->Start(), 1);
    EXPECT_EQ(SuspendCount(*input), 0u);
    const auto signal = Ramp(0, kBlock);
    sound->PushCapture(signal);
    sound->DeliverCapture();
    ASSERT_TRUE(WaitPlayed(signal.size()));
    EXPECT_EQ(sound->Played(), signal);
  }

  bool BothBlocksQueued() {
    for (int i = 0; i < input->blockCount; ++i) {
      WAVEHDR& header = input->blocks[i].waveHeader;
      if ((std::atomic_ref<DWORD>(header.dwFlags).load() & WHDR_INQUEUE) == 0) return false;
    }
    return true;
  }

  bool AllSlotsFree() {
    for (int i = 0; i < output->ringSize; ++i) {
      if (output->ring[i].IsPrepared() != 0) return false;
    }
    return true;
  }

  std::shared_ptr<platform::ScriptedSoundSystem> sound =
      std::make_shared<platform::ScriptedSoundSystem>();
  LabelWindow labels;
  std::unique_ptr<mm_In_Device> input;
  std::unique_ptr<mm_Out_Device> output;
};

TEST_F(CaptureDevice, BuildsTheStreamFormatAndKeepsItsBlockSize) {
  Build(16384);
  EXPECT_EQ(input->waveFormat.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(input->waveFormat.nChannels, 2);
  EXPECT_EQ(input->waveFormat.nSamplesPerSec, 44100u);
  EXPECT_EQ(input->waveFormat.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(input->waveFormat.nBlockAlign, 4);
  EXPECT_EQ(input->waveFormat.wBitsPerSample, 16);
  EXPECT_EQ(input->waveFormat.cbSize, 0);
  EXPECT_EQ(input->BlockSamplesOf(), 16384);
  EXPECT_EQ(input->blockCount, 2);
  EXPECT_EQ(input->blocks[0].sampleCount, 16384);
  EXPECT_EQ(input->blocks[1].sampleCount, 16384);
  EXPECT_FALSE(input->ConstructionFailed());
  EXPECT_EQ(input->playbackDevice, output.get());
  EXPECT_EQ(input->waveOut, nullptr);
  ASSERT_EQ(input->Open(), 1);
  EXPECT_EQ(sound->LastFormat().nChannels, 2);
  EXPECT_EQ(sound->LastFormat().nSamplesPerSec, 44100u);
}

TEST_F(CaptureDevice, RecordedBlocksReachThePlaybackDeviceInOrder) {
  Build();
  ASSERT_EQ(output->Open(), 1);
  ASSERT_EQ(input->Open(), 1);
  ASSERT_EQ(input->Start(), 1);
  const auto signal = Ramp(-3000, 5 * kBlock);
  sound->PushCapture(signal);
  // Uneven deliveries: the blocks still come out whole and in order. Each
  // chunk waits until the worker has given both blocks back to the sound
  // system, as a real source would find them between its periods.
  while (sound->PendingCapture() > 0) {
    ASSERT_TRUE(WaitUntil([&] { return BothBlocksQueued(); }));
    sound->DeliverCapture(1000);
  }
  ASSERT_TRUE(WaitPlayed(signal.size()));
  EXPECT_EQ(sound->Played(), signal);
  EXPECT_EQ(labels.text(1021), "");
}

TEST_F(CaptureDevice, RestartPlaysNothingRecordedBeforeTheHalt) {
  Build();
  ASSERT_EQ(output->Open(), 1);
  ASSERT_EQ(input->Open(), 1);
  ASSERT_EQ(input->Start(), 1);
  const auto first = Ramp(100, kBlock);
  const auto half = Ramp(9000, kBlock / 2);
  sound->PushCapture(first);
  sound->PushCapture(half);
  sound->DeliverCapture();
  ASSERT_TRUE(WaitPlayed(kBlock));

  // The engine's halt: block 1 comes back half filled, block 0 empty; both
  // notices wait in the halted worker's queue.
  ASSERT_EQ(input->Stop(), 1);
  ASSERT_EQ(input->Close(), 1);
  ASSERT_EQ(output->Close(), 1);
  sound->ClearPlayed();

  ASSERT_EQ(output->Open(), 1);
  ASSERT_TRUE(WaitUntil([&] { return AllSlotsFree(); }));
  ASSERT_EQ(input->Open(), 1);
  ASSERT_EQ(input->Start(), 1);
  const auto newRun = Ramp(-20000, 2 * kBlock);
  sound->PushCapture(newRun);
  sound->DeliverCapture();
  ASSERT_TRUE(WaitPlayed(newRun.size()));
  // Only the new recording, and both blocks keep circulating.
  EXPECT_EQ(sound->Played(), newRun);
  EXPECT_TRUE(WaitUntil([&] { return BothBlocksQueued(); }));
}

TEST_F(CaptureDevice, OpenOnAnOpenDeviceOpensNothing) {
  Build();
  ASSERT_EQ(input->Open(), 1);
  EXPECT_EQ(input->Open(), 1);
  EXPECT_EQ(sound->CaptureOpens(), 1);
}

TEST_F(CaptureDevice, StopAndCloseOnAClosedDeviceTouchNothing) {
  Build();
  EXPECT_EQ(input->Stop(), 0);
  EXPECT_EQ(SuspendCount(*input), 1u);  // not suspended a second time
  EXPECT_EQ(input->Close(), 1);
  // A later run still flows: one Start is enough to resume the worker.
  ASSERT_EQ(output->Open(), 1);
  ASSERT_EQ(input->Open(), 1);
  ExpectStartStreamsABlock();
}

TEST_F(CaptureDevice, RefusedOpenThenStartShowTwoBoxesAndTheWorkerStaysHalted) {
  BoxRecorder boxes;
  Build();
  sound->FailNextCaptureOpen(MMSYSERR_NODRIVER, "Connection refused");
  EXPECT_EQ(input->Open(), 0);
  EXPECT_EQ(input->isOpen, 0);
  EXPECT_EQ(input->Start(), 0);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_NE(boxes.boxes()[0].text.find("Connection refused"), std::string::npos) << boxes.boxes()[0].text;
  for (const auto& box : boxes.boxes()) {
    EXPECT_EQ(box.caption, "Marnivo: Multimedia IN System Error");
    EXPECT_EQ(box.style, MB_ICONWARNING);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(box.text.empty());
  }
  // The second box carries the text of the start refused on a handle never opened.
  char invalidHandle[256] = {};
  waveInGetErrorTextA(MMSYSERR_INVALHANDLE, invalidHandle, sizeof invalidHandle);
  EXPECT_EQ(boxes.boxes()[1].text, invalidHandle);
  EXPECT_EQ(input->lastResult, MMSYSERR_INVALHANDLE);
  EXPECT_EQ(SuspendCount(*input), 1u);
}

TEST_F(CaptureDevice, RefusedStartShowsTheSoundSystemsText) {
  BoxRecorder boxes;
  Build();
  ASSERT_EQ(input->Open(), 1);
  sound->FailNextCaptureStart(MMSYSERR_ERROR, "No such entity");
  EXPECT_EQ(input->Start(), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("No such entity"), std::string::npos) << boxes.boxes()[0].text;
  EXPECT_EQ(boxes.boxes()[0].caption, "Marnivo: Multimedia IN System Error");
  EXPECT_EQ(SuspendCount(*input), 1u);

  // The STOP that follows leaves the count alone, so the next START streams.
  EXPECT_EQ(input->Stop(), 1);
  EXPECT_EQ(SuspendCount(*input), 1u);
  ASSERT_EQ(output->Open(), 1);
  ExpectStartStreamsABlock();
}

TEST_F(CaptureDevice, InEventExistsExactlyAsLongAsTheDevice) {
  EXPECT_FALSE(InEventExists());
  auto device = std::make_unique<mm_In_Device>(labels.handle(), kBlock);
  ASSERT_NE(device->eventHandle, nullptr);
  EXPECT_TRUE(InEventExists());
  device.reset();
  EXPECT_FALSE(InEventExists());
}

// No worker outlives its device, whether it never ran, ran and was halted, or
// runs when the device goes.
TEST_F(CaptureDevice, DestroyedDevicesLeaveNoWorkerBehind) {
  const long before = platform::LiveThreadRecords();
  Build();
  EXPECT_EQ(platform::LiveThreadRecords(), before + 2);
  input.reset();
  output.reset();
  EXPECT_EQ(platform::LiveThreadRecords(), before);

  Build();
  ASSERT_EQ(output->Open(), 1);
  ASSERT_EQ(input->Open(), 1);
  ASSERT_EQ(input->Start(), 1);
  sound->PushCapture(Ramp(0, 3 * kBlock));
  sound->DeliverCapture();
  ASSERT_TRUE(WaitPlayed(kBlock));
  // Deleted while running, in the engine's order: capture first.
  input.reset();
  output.reset();
  EXPECT_EQ(platform::LiveThreadRecords(), before);
  EXPECT_FALSE(sound->CaptureOpen());
  EXPECT_FALSE(sound->PlaybackOpen());
}

struct InFailure {
  const char* name;
  platform::FaultPoint point;
  int count;
  std::vector<std::string> boxes;
};

class CaptureConstructionFailure : public CaptureDevice,
                                   public testing::WithParamInterface<InFailure> {};

const char kInError[] = "Error creating MM object class mm_In_Device";

TEST_P(CaptureConstructionFailure, ShowsTheBoxesAndNeverOpensOrStarts) {
  BoxRecorder boxes;
  platform::FailNextAllocations(GetParam().point, GetParam().count);
  auto device = std::make_unique<mm_In_Device>(labels.handle(), kBlock);
  platform::FailNextAllocations(GetParam().point, 0);
  EXPECT_EQ(boxes.texts(), GetParam().boxes);
  EXPECT_EQ(boxes.boxes().back().caption, "Marnivo: Internal Error");
  EXPECT_EQ(boxes.boxes().back().style, MB_ICONERROR);
  EXPECT_EQ(boxes.boxes().back().owner, nullptr);
  EXPECT_TRUE(device->ConstructionFailed());
  EXPECT_EQ(device->BlockSamplesOf(), kBlock);
  boxes.clear();
  EXPECT_EQ(device->Open(), 0);
  EXPECT_EQ(device->Start(), 0);
  EXPECT_EQ(sound->CaptureOpens(), 0);
  EXPECT_FALSE(sound->CaptureRunning());
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(SuspendCount(*device), 1u);
  device.reset();
  EXPECT_TRUE(boxes.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CaptureConstructionFailure,
    testing::Values(
        // Both blocks' constructors fail, then the first Resize.
        InFailure{"Alloc", platform::FaultPoint::GlobalAlloc, 3,
                  {"Problem ALLOC dynamic memory", "Prob Init", "Problem ALLOC dynamic memory",
                   "Prob Init", "Problem ALLOC dynamic memory", kInError}},
        InFailure{"Lock", platform::FaultPoint::GlobalLock, 3,
                  {"Problem LOCK dynamic memory", "Prob Init", "Problem LOCK dynamic memory",
                   "Prob Init", "Problem LOCK dynamic memory", kInError}},
        // The blocks array itself.
        InFailure{"Blocks", platform::FaultPoint::Heap, 1, {kInError}}),
    [](const testing::TestParamInfo<InFailure>& info) { return info.param.name; });

}  // namespace
