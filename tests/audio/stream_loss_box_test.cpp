// A sound server that goes away while the devices stream, on the scripted
// sound system: the user is told once per loss, in the capture device's box
// with the sound system's reason, shown on the user-interface thread; the
// server's thread and the workers never wait for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "audio/mm_in_device.h"
#include "audio/mm_out_device.h"
#include "platform/kernel/kernel.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/sound_system.h"
#include "platform/window/window.h"
#include "tests/audio/audio_test_support.h"

namespace {

using audio_test::BoxRecorder;
using audio_test::LabelWindow;
using audio_test::WaitUntil;

constexpr int kBlock = 2048;
constexpr char kCaption[] = "Marnivo: Multimedia IN System Error";
constexpr char kReason[] = "The sound server went away: Connection terminated";

class StreamLossBox : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseSoundSystem(sound);
    input = std::make_unique<mm_In_Device>(labels.handle(), kBlock);
    output = std::make_unique<mm_Out_Device>(labels.handle(), kBlock);
    input->AttachOutput(output.get());
    ASSERT_EQ(output->Open(), 1);
    ASSERT_EQ(input->Open(), 1);
    ASSERT_EQ(input->Start(), 1);
  }
  void TearDown() override {
    input.reset();
    output.reset();
    platform::UseSoundSystem(nullptr);
  }

  // As a real backend reports it: from a thread of its own, which returns
  // without the user-interface thread serving anything.
  int LoseFromAnotherThread(const std::string& reason) {
    int told = -1;
    std::thread server([&] { told = sound->LoseServer(reason); });
    server.join();
    return told;
  }
  int LossBoxes() const {
    int n = 0;
    for (const auto& box : recorder.boxes()) n += box.caption == kCaption ? 1 : 0;
    return n;
  }
  // Gives the workers time to take every loss they were told of, serving
  // the user-interface thread meanwhile.
  void Settle() { WaitUntil([] { return false; }, std::chrono::milliseconds(200)); }

  std::shared_ptr<platform::ScriptedSoundSystem> sound = std::make_shared<platform::ScriptedSoundSystem>();
  BoxRecorder recorder;
  LabelWindow labels;
  std::unique_ptr<mm_In_Device> input;
  std::unique_ptr<mm_Out_Device> output;
};

TEST_F(StreamLossBox, BothStreamsLostShowOneBoxWithTheReasonOnTheUiThread) {
  EXPECT_EQ(LoseFromAnotherThread(kReason), 2);
  EXPECT_TRUE(recorder.boxes().empty()) << "shown before the user-interface thread served its calls";
  ASSERT_TRUE(WaitUntil([&] { return !recorder.boxes().empty(); }));
  Settle();
  ASSERT_EQ(recorder.boxes().size(), 1u);
  const auto& box = recorder.boxes()[0];
  EXPECT_EQ(box.text, kReason);
  EXPECT_EQ(box.caption, kCaption);
  EXPECT_EQ(box.style, MB_ICONWARNING);
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.shownOnThreadId, GetCurrentThreadId());
  EXPECT_EQ(box.callerThreadId, GetCurrentThreadId());
}

TEST_F(StreamLossBox, ASecondLossBeforeANewOpenShowsNoBox) {
  LoseFromAnotherThread(kReason);
  ASSERT_TRUE(WaitUntil([&] { return LossBoxes() == 1; }));
  // The playback device closes and its reopen is refused (its own box): still
  // no open, so no second loss box.
  EXPECT_EQ(output->Close(), 1);
  sound->FailNextPlaybackOpen(MMSYSERR_NODRIVER, "Connection refused");
  EXPECT_EQ(output->Open(), 0);
  EXPECT_EQ(LoseFromAnotherThread("Connection terminated again"), 0);
  Settle();
  EXPECT_EQ(LossBoxes(), 1);
}

TEST_F(StreamLossBox, AfterASuccessfulOpenTheNextLossShowsABoxAgain) {
  LoseFromAnotherThread(kReason);
  ASSERT_TRUE(WaitUntil([&] { return LossBoxes() == 1; }));
  input->Stop();
  EXPECT_EQ(input->Close(), 1);
  EXPECT_EQ(output->Close(), 1);
  ASSERT_EQ(input->Open(), 1);  // only this stream is open and not lost
  ASSERT_EQ(input->Start(), 1);
  EXPECT_EQ(LoseFromAnotherThread("Entity killed"), 1);
  ASSERT_TRUE(WaitUntil([&] { return LossBoxes() == 2; }));
  EXPECT_EQ(recorder.boxes().back().text, "Entity killed");
  EXPECT_EQ(recorder.boxes().back().caption, kCaption);
}

}  // namespace
