// Open streams that the sound system ends (the server went away), on the
// scripted sound system: one box per loss, with the sound system's reason,
// shown on the user-interface thread; the reporting thread never waits for it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"
#include "platform/wave/header_flags.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/wave.h"
#include "platform/window/test_observers.h"
#include "platform/window/window.h"

namespace {

constexpr UINT kSize = sizeof(WAVEHDR);
constexpr char kCaption[] = "Marnivo: Multimedia IN System Error";
constexpr char kReason[] = "The sound server went away: Connection terminated";

WAVEFORMATEX Format() { return {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}; }

// The test's thread is the user-interface thread; boxes are recorded there.
class StreamLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterUiThread();
    platform::UseSoundSystem(sound);
    platform::SetMessageBoxObserver([this](const platform::MessageBoxRecord& box) {
      boxes.push_back(box);
      return IDOK;
    });
  }
  void TearDown() override {
    platform::ServeUiCalls();  // nothing stays queued for the next test
    platform::SetMessageBoxObserver(nullptr);
    platform::UseSoundSystem(nullptr);
  }

  HWAVEIN OpenIn() {
    HWAVEIN in = nullptr;
    WAVEFORMATEX format = Format();
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    return in;
  }
  HWAVEOUT OpenOut() {
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format = Format();
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    return out;
  }
  // The loss as a sound server reports it: from a thread of its own, which
  // must return without the user-interface thread serving anything.
  int LoseFromAnotherThread(const std::string& reason) {
    int told = -1;
    std::thread server([&] { told = sound->LoseServer(reason); });
    server.join();
    return told;
  }

  std::shared_ptr<platform::ScriptedSoundSystem> sound = std::make_shared<platform::ScriptedSoundSystem>();
  std::vector<platform::MessageBoxRecord> boxes;
};

TEST_F(StreamLossTest, BothStreamsLostShowOneBoxWithTheReasonOnTheUiThread) {
  HWAVEIN in = OpenIn();
  HWAVEOUT out = OpenOut();
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  EXPECT_EQ(LoseFromAnotherThread(kReason), 2);
  EXPECT_TRUE(boxes.empty()) << "shown before the user-interface thread served its calls";
  EXPECT_GE(platform::ServeUiCalls(), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kReason);
  EXPECT_EQ(boxes[0].caption, kCaption);
  EXPECT_EQ(boxes[0].style, MB_ICONWARNING);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].shownOnThreadId, GetCurrentThreadId());
  EXPECT_EQ(boxes[0].callerThreadId, GetCurrentThreadId());
  EXPECT_EQ(platform::ServeUiCalls(), 0);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(StreamLossTest, ASecondLossBeforeANewOpenShowsNoBox) {
  HWAVEIN in = OpenIn();
  HWAVEOUT out = OpenOut();
  EXPECT_EQ(LoseFromAnotherThread(kReason), 2);
  platform::ServeUiCalls();
  ASSERT_EQ(boxes.size(), 1u);
  // The playback stream closes and its reopen fails: still no open, no box.
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  sound->FailNextPlaybackOpen(MMSYSERR_NODRIVER, "Connection refused");
  HWAVEOUT refused = nullptr;
  WAVEFORMATEX format = Format();
  EXPECT_EQ(waveOutOpen(&refused, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  EXPECT_EQ(LoseFromAnotherThread("Connection terminated again"), 0);
  platform::ServeUiCalls();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(StreamLossTest, AfterASuccessfulOpenTheNextLossShowsABoxAgain) {
  HWAVEIN in = OpenIn();
  HWAVEOUT out = OpenOut();
  LoseFromAnotherThread(kReason);
  platform::ServeUiCalls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  in = OpenIn();  // only this stream is open and not lost
  EXPECT_EQ(LoseFromAnotherThread("Entity killed"), 1);
  platform::ServeUiCalls();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Entity killed");
  EXPECT_EQ(boxes[1].caption, kCaption);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(StreamLossTest, HandlesClosedBeforeTheBoxIsShownLeaveItIntact) {
  HWAVEIN in = OpenIn();
  HWAVEOUT out = OpenOut();
  LoseFromAnotherThread(kReason);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  platform::ServeUiCalls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kReason);
}

TEST_F(StreamLossTest, ALostStreamRecordsNothingRefusesStartAndStillStopsAndCloses) {
  HWAVEIN in = OpenIn();
  std::vector<std::int16_t> samples(64, 0);
  WAVEHDR header{};
  header.lpData = reinterpret_cast<LPSTR>(samples.data());
  header.dwBufferLength = static_cast<DWORD>(samples.size() * 2);
  ASSERT_EQ(waveInPrepareHeader(in, &header, kSize), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(in, &header, kSize), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  EXPECT_EQ(LoseFromAnotherThread(kReason), 1);
  sound->PushCapture(std::vector<std::int16_t>(64, 5));
  EXPECT_EQ(sound->DeliverCapture(), 0u);
  EXPECT_EQ(header.dwBytesRecorded, 0u);
  EXPECT_EQ(waveInStop(in), MMSYSERR_NOERROR);
  const MMRESULT started = waveInStart(in);
  EXPECT_EQ(started, MMSYSERR_ERROR);
  char text[MAXERRORLENGTH] = {};
  EXPECT_EQ(waveInGetErrorTextA(started, text, sizeof text), MMSYSERR_NOERROR);
  EXPECT_STREQ(text, kReason);
  EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  EXPECT_NE(platform::LoadFlags(&header) & WHDR_DONE, 0u);
  EXPECT_EQ(waveInUnprepareHeader(in, &header, kSize), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  platform::ServeUiCalls();
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
