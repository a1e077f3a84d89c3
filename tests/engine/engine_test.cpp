// BuildEngine, StartEngine, StopEngine and DestroyEngine on the scripted sound
// system: the pair they hold, the orders they keep, and what happens when
// storage for a device or for its blocks cannot be had.
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/mm_in_device.h"
#include "audio/mm_out_device.h"
#include "platform/kernel/fault_injection.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/sound_system.h"
#include "platform/window/test_observers.h"
#include "platform/window/window.h"

namespace {

bool WaitUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    platform::ServeUiCalls();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseSoundSystem(sound);
    platform::SetMessageBoxObserver([this](const platform::MessageBoxRecord& record) {
      boxes.push_back(record);
      return IDOK;
    });
  }
  void TearDown() override {
    DestroyEngine();
    platform::FailNextAllocations(platform::FaultPoint::Heap, 0);
    platform::FailNextAllocations(platform::FaultPoint::GlobalAlloc, 0);
    platform::SetMessageBoxObserver({});
    platform::UseSoundSystem(nullptr);
  }
  bool HoldsNoDevice() const { return EngineCaptureDevice() == nullptr && EnginePlaybackDevice() == nullptr; }
  int BoxesWithCaption(const std::string& caption) const {
    int n = 0;
    for (const auto& box : boxes) n += box.caption == caption;
    return n;
  }

  std::shared_ptr<platform::ScriptedSoundSystem> sound = std::make_shared<platform::ScriptedSoundSystem>();
  std::vector<platform::MessageBoxRecord> boxes;
};

TEST_F(EngineTest, StartsWithoutDevicesAndStopped) {
  EXPECT_TRUE(HoldsNoDevice());
  EXPECT_EQ(EngineStopped, 1);
  StartEngine();  // nothing to start before the first build
  StopEngine();
  EXPECT_EQ(sound->PlaybackOpens(), 0);
  EXPECT_EQ(sound->CaptureOpens(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EngineTest, BuildMakesOneAttachedPairOfTheSizeClosed) {
  EXPECT_EQ(BuildEngine(nullptr, 16384), 1);
  mm_In_Device* capture = EngineCaptureDevice();
  mm_Out_Device* playback = EnginePlaybackDevice();
  ASSERT_NE(capture, nullptr);
  ASSERT_NE(playback, nullptr);
  EXPECT_EQ(capture->playbackDevice, playback);
  EXPECT_EQ(capture->BlockSamplesOf(), 16384);
  EXPECT_EQ(playback->BlockSamplesOf(), 16384);
  EXPECT_EQ(capture->isOpen, 0);
  EXPECT_EQ(playback->isOpen, 0);
  EXPECT_FALSE(sound->CaptureOpen());
  EXPECT_FALSE(sound->PlaybackOpen());
  EXPECT_EQ(EngineStopped, 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EngineTest, StopOnANeverStartedEngineShowsNothingAndKeepsIt) {
  BuildEngine(nullptr, 16384);
  mm_In_Device* capture = EngineCaptureDevice();
  StopEngine();
  EXPECT_EQ(EngineCaptureDevice(), capture);
  EXPECT_NE(EnginePlaybackDevice(), nullptr);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EngineTest, StartOpensBothAndStreamsStopClosesBoth) {
  BuildEngine(nullptr, 2048);
  StartEngine();
  EXPECT_TRUE(sound->PlaybackOpen());
  EXPECT_TRUE(sound->CaptureOpen());
  EXPECT_TRUE(sound->CaptureRunning());

  // One block in; it comes out of the playback side (pass-through keeps it exact).
  EnginePlaybackDevice()->equalizerEnabled = 0;
  std::vector<std::int16_t> block(2048);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(i * 7 - 3000);
  sound->PushCapture(block);
  sound->DeliverCapture();
  ASSERT_TRUE(WaitUntil([&] {
    sound->DeliverPlayback();
    return sound->Played().size() >= block.size();
  }));
  const std::vector<std::int16_t> played = sound->Played();
  EXPECT_EQ(std::vector<std::int16_t>(played.begin(), played.begin() + 2048), block);

  StopEngine();
  EXPECT_FALSE(sound->CaptureOpen());
  EXPECT_FALSE(sound->PlaybackOpen());
  EXPECT_EQ(EngineStopped, 1);  // the engine never changes the flag
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EngineTest, RefusedPlaybackOpenStillOpensAndStartsCapture) {
  BuildEngine(nullptr, 16384);
  sound->FailNextPlaybackOpen(MMSYSERR_NODRIVER, "Connection refused");
  StartEngine();
  EXPECT_FALSE(sound->PlaybackOpen());
  EXPECT_TRUE(sound->CaptureOpen());
  EXPECT_TRUE(sound->CaptureRunning());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Marnivo: Multimedia OUT System Error");
  StopEngine();
  EXPECT_FALSE(sound->CaptureOpen());
  EXPECT_EQ(boxes.size(), 1u);  // stopping shows nothing
}

TEST_F(EngineTest, RebuildClosesTheOldPairAndLeavesOnePairOfTheNewSize) {
  BuildEngine(nullptr, 16384);
  StartEngine();
  ASSERT_TRUE(sound->CaptureOpen());
  EnginePlaybackDevice()->specialEffect = 1;
  EnginePlaybackDevice()->equalizerEnabled = 0;
  EnginePlaybackDevice()->bufferLinkage = 1;
  EnginePlaybackDevice()->preampFactor = 0.5f;

  BuildEngine(nullptr, 65536);
  EXPECT_FALSE(sound->CaptureOpen());
  EXPECT_FALSE(sound->PlaybackOpen());
  ASSERT_NE(EngineCaptureDevice(), nullptr);
  ASSERT_NE(EnginePlaybackDevice(), nullptr);
  EXPECT_EQ(EngineCaptureDevice()->BlockSamplesOf(), 65536);
  EXPECT_EQ(EnginePlaybackDevice()->BlockSamplesOf(), 65536);
  EXPECT_EQ(EngineCaptureDevice()->playbackDevice, EnginePlaybackDevice());
  // Nothing is carried over from the old playback device.
  EXPECT_EQ(EnginePlaybackDevice()->specialEffect.load(), 0);
  EXPECT_EQ(EnginePlaybackDevice()->equalizerEnabled.load(), 1);
  EXPECT_EQ(EnginePlaybackDevice()->bufferLinkage.load(), 0);
  EXPECT_EQ(EnginePlaybackDevice()->preampFactor.load(), 1.0f);
  EXPECT_EQ(EngineRequestedBlockSamples(), 65536);
}

TEST_F(EngineTest, DestroyWhileRunningClosesEverything) {
  BuildEngine(nullptr, 8192);
  StartEngine();
  DestroyEngine();
  EXPECT_TRUE(HoldsNoDevice());
  EXPECT_FALSE(sound->CaptureOpen());
  EXPECT_FALSE(sound->PlaybackOpen());
  DestroyEngine();  // nothing left to delete
  EXPECT_TRUE(HoldsNoDevice());
}

// Storage for the device object itself: the user is told, no device is held,
// and the engine operations do nothing until a later build succeeds.
TEST_F(EngineTest, NoStorageForADeviceLeavesNoPairAndSaysSo) {
  BuildEngine(nullptr, 16384);
  platform::FailNextAllocations(platform::FaultPoint::Heap, 1);
  BuildEngine(nullptr, 32768);
  EXPECT_TRUE(HoldsNoDevice());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Marnivo: Internal Error");
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(EngineRequestedBlockSamples(), 32768);

  StartEngine();
  StopEngine();
  EXPECT_EQ(sound->PlaybackOpens(), 0);
  EXPECT_EQ(sound->CaptureOpens(), 0);

  BuildEngine(nullptr, 32768);
  EXPECT_NE(EngineCaptureDevice(), nullptr);
  EXPECT_NE(EnginePlaybackDevice(), nullptr);
}

// Memory for the blocks: the device shows its own "Internal Error" box and
// is deleted again; nothing is opened, started or fed.
TEST_F(EngineTest, DeviceWithoutItsBlocksIsNotKept) {
  for (const platform::FaultPoint point : {platform::FaultPoint::GlobalAlloc, platform::FaultPoint::GlobalLock}) {
    SCOPED_TRACE(static_cast<int>(point));
    boxes.clear();
    platform::FailNextAllocations(point, 1000);
    BuildEngine(nullptr, 16384);
    platform::FailNextAllocations(point, 0);
    EXPECT_TRUE(HoldsNoDevice());
    EXPECT_EQ(BoxesWithCaption("Marnivo: Internal Error"), 1);
    StartEngine();
    EXPECT_EQ(sound->PlaybackOpens(), 0);
    EXPECT_EQ(sound->CaptureOpens(), 0);
  }
}

// The scripted sound system with opens that take time: each open waits until
// the other has begun too (so opens made one after the other wait out
// `patience` and are told so), and the capture open returns only well after
// the playback open has, so that the capture's refusal is recorded last.
class GatedSoundSystem : public platform::ScriptedSoundSystem {
 public:
  explicit GatedSoundSystem(std::chrono::milliseconds patience) : patience_(patience) {}

  platform::SoundResult OpenCapture(const WAVEFORMATEX& format, platform::CaptureTarget* target,
                                    std::unique_ptr<platform::CaptureStream>* stream) override {
    Enter();
    {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, patience_, [&] { return playbackReturned_; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ScriptedSoundSystem::OpenCapture(format, target, stream);
  }
  platform::SoundResult OpenPlayback(const WAVEFORMATEX& format, platform::PlaybackSource* source,
                                     std::unique_ptr<platform::PlaybackStream>* stream) override {
    Enter();
    platform::SoundResult result = ScriptedSoundSystem::OpenPlayback(format, source, stream);
    std::lock_guard lock(mutex_);
    playbackReturned_ = true;
    changed_.notify_all();
    return result;
  }
  // True when both opens were under way at once.
  bool Overlapped() const { return overlapped_; }

 private:
  void Enter() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    overlapped_ = changed_.wait_for(lock, patience_, [&] { return entered_ >= 2; }) || overlapped_;
  }

  const std::chrono::milliseconds patience_;
  std::mutex mutex_;  // guards the members below
  std::condition_variable changed_;
  int entered_ = 0;
  bool playbackReturned_ = false;
  bool overlapped_ = false;
};

// START opens both devices at the same time while this thread goes on with
// its event loop; a START that arrives meanwhile does nothing; the boxes
// come as the opens one after the other gave them, each with its own
// device's reason although both have the same code.
TEST_F(EngineTest, StartOpensBothAtOnceAndShowsEachRefusalWithItsOwnReason) {
  auto gated = std::make_shared<GatedSoundSystem>(std::chrono::seconds(2));
  platform::UseSoundSystem(gated);
  BuildEngine(nullptr, 2048);
  gated->FailNextPlaybackOpen(MMSYSERR_NOTENABLED, "the playback stream was not ready");
  gated->FailNextCaptureOpen(MMSYSERR_NOTENABLED, "the capture stream was not ready");
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    StartEngine();  // again, inside the first
  });
  timer.start(5);
  StartEngine();
  timer.stop();
  EXPECT_TRUE(gated->Overlapped()) << "the opens ran one after the other";
  EXPECT_GT(ticks, 0) << "the event loop did not run during the opens";
  std::vector<std::string> shown;
  for (const auto& box : boxes) shown.push_back(box.caption + ": " + box.text);
  const std::vector<std::string> expected = {
      "Marnivo: Multimedia OUT System Error: the playback stream was not ready",
      "Marnivo: Multimedia IN System Error: the capture stream was not ready",
      "Marnivo: Multimedia IN System Error: The sound device handle is not open.",
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(gated->PlaybackOpens(), 0);
  EXPECT_EQ(gated->CaptureOpens(), 0);

  // The next START opens both and streams; the nested ones opened nothing.
  boxes.clear();
  StopEngine();
  StartEngine();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(gated->PlaybackOpens(), 1);
  EXPECT_EQ(gated->CaptureOpens(), 1);
  EXPECT_TRUE(gated->CaptureRunning());
  StopEngine();
}

}  // namespace
