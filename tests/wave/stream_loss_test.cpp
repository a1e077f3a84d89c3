// Open streams that the sound system ends (the server went away), on the
// scripted sound system: the wave layer keeps the sound system's reason and
// tells each lost handle's callback thread (MM_WIM_LOST / MM_WOM_LOST with the
// handle); it shows nothing itself, and the reporting thread never waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"
#include "platform/wave/header_flags.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/stream_loss.h"
#include "platform/wave/wave.h"
#include "platform/window/test_observers.h"
#include "platform/window/window.h"

namespace {

constexpr UINT kSize = sizeof(WAVEHDR);
constexpr char kReason[] = "The sound server went away: Connection terminated";

WAVEFORMATEX Format() { return {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}; }

std::string RecordedReason() {
  char text[MAXERRORLENGTH] = {};
  platform::CopyStreamLossReason(text, sizeof text);
  return text;
}

// The test's thread is the callback thread of its handles; every box that
// anything might show is recorded.
class StreamLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterUiThread();
    platform::UseSoundSystem(sound);
    platform::SetMessageBoxObserver([this](const platform::MessageBoxRecord& box) {
      boxes.push_back(box);
      return IDOK;
    });
    DrainMessages();
  }
  void TearDown() override {
    platform::ServeUiCalls();  // nothing stays queued for the next test
    DrainMessages();
    platform::SetMessageBoxObserver(nullptr);
    platform::UseSoundSystem(nullptr);
  }

  HWAVEIN OpenIn(DWORD flags = CALLBACK_THREAD) {
    HWAVEIN in = nullptr;
    WAVEFORMATEX format = Format();
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, flags), MMSYSERR_NOERROR);
    return in;
  }
  HWAVEOUT OpenOut(DWORD flags = CALLBACK_THREAD) {
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format = Format();
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, flags), MMSYSERR_NOERROR);
    return out;
  }
  // The loss as a sound server reports it: from a thread of its own, which
  // must return without this thread taking any message or serving anything.
  int LoseFromAnotherThread(const std::string& reason) {
    int told = -1;
    std::thread server([&] { told = sound->LoseServer(reason); });
    server.join();
    return told;
  }
  // The loss notifications waiting for this thread, in order, as (message,
  // handle); the open and close notifications are passed over.
  std::vector<std::pair<UINT, const void*>> TakeLossMessages() {
    std::vector<std::pair<UINT, const void*>> taken;
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 99, 0, 0);  // the end marker
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != WM_USER + 99) {
      if (message.message == MM_WIM_LOST || message.message == MM_WOM_LOST) {
        taken.emplace_back(message.message, reinterpret_cast<const void*>(message.wParam));
      }
    }
    return taken;
  }
  void DrainMessages() { TakeLossMessages(); }

  std::shared_ptr<platform::ScriptedSoundSystem> sound = std::make_shared<platform::ScriptedSoundSystem>();
  std::vector<platform::MessageBoxRecord> boxes;
};

TEST_F(StreamLossTest, BothStreamsLostTellEachCallbackThreadOnceWithTheReasonKept) {
  HWAVEIN in = OpenIn();
  HWAVEOUT out = OpenOut();
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  EXPECT_EQ(LoseFromAnotherThread(kReason), 2);
  EXPECT_EQ(RecordedReason(), kReason);
  const auto lost = TakeLossMessages();
  ASSERT_EQ(lost.size(), 2u);
  EXPECT_NE(std::find(lost.begin(), lost.end(), std::make_pair(MM_WIM_LOST, static_cast<const void*>(in))),
            lost.end());
  EXPECT_NE(std::find(lost.begin(), lost.end(), std::make_pair(MM_WOM_LOST, static_cast<const void*>(out))),
            lost.end());
  // The wave layer shows nothing: what the user is told is the devices' call.
  platform::ServeUiCalls();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  EXPECT_TRUE(TakeLossMessages().empty()) << "a close is no loss";
}

TEST_F(StreamLossTest, OnlyOpenStreamsAreToldAndEachLossKeepsItsOwnReason) {
  HWAVEIN in = OpenIn();
  HWAVEOUT out = OpenOut();
  LoseFromAnotherThread(kReason);
  TakeLossMessages();
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  in = OpenIn();  // only this stream is open and not lost
  EXPECT_EQ(LoseFromAnotherThread("Entity killed"), 1);
  EXPECT_EQ(RecordedReason(), "Entity killed");
  const auto lost = TakeLossMessages();
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].first, MM_WIM_LOST);
  EXPECT_EQ(lost[0].second, in);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(StreamLossTest, AHandleWithoutCallbackThreadKeepsTheReasonAndPostsNothing) {
  HWAVEOUT out = OpenOut(CALLBACK_NULL);
  EXPECT_EQ(LoseFromAnotherThread("Connection refused"), 1);
  EXPECT_EQ(RecordedReason(), "Connection refused");
  EXPECT_TRUE(TakeLossMessages().empty());
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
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
  EXPECT_EQ(TakeLossMessages().size(), 1u);
}

}  // namespace
