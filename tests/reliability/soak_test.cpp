// Soak: the real program streams on the private sound server at 16384
// samples with the equalizer and the ring modulation on, while a second
// thread of the test moves band sliders and the preamp through window
// messages every 20 ms. Holds for the whole run: no lost slot, resident
// memory flat after the first part, output level steady second by second.
//
// Duration: MARNIVO_SOAK_SECONDS (default 120; 30 in the sanitizer builds,
// where the resident-memory check is skipped: the sanitizers' own shadow and
// quarantine memory grows on its own). scripts/soak runs ten minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio/mm_in_device.h"
#include "audio/mm_out_device.h"
#include "engine/engine.h"
#include "platform/window/window.h"
#include "platform/wave/wave_counters.h"
#include "tests/reliability/process_stats.h"
#include "tests/reliability/pulse_loop.h"
#include "tests/reliability/reliability_support.h"
#include "tests/reliability/watchdog.h"
#include "ui/commands.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;
using ui_test::Text;
using ui_test::WaitUntil;


// Moves the thumbs as a user would, from its own thread: every 20 ms one band
// slider (in turn, all thirty) to 50 -+ 3 (1.5 dB), and every fifth step the
// preamp to 100 -+ 5, alternately, each as TBM_SETPOS and a drag notification.
class SliderMover {
 public:
  SliderMover(HWND window, std::vector<HWND> bands, HWND preamp)
      : window_(window), bands_(std::move(bands)), preamp_(preamp), thread_([this] { Move(); }) {}
  // Ends the thread; the caller serves the user-interface thread meanwhile.
  void Finish() {
    stop_ = true;
    WaitUntil([&] { return done_.load(); }, 60s);
    thread_.join();
  }
  long Moves() const { return moves_.load(); }

 private:
  void Move() {
    auto next = std::chrono::steady_clock::now();
    for (long step = 0; !stop_; ++step) {
      const HWND band = bands_[step % bands_.size()];
      const int position = (step / bands_.size()) % 2 == 0 ? 47 : 53;
      SendMessageA(band, TBM_SETPOS, TRUE, position);
      SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(band));
      if (step % 5 == 0) {
        const int percent = (step / 5) % 2 == 0 ? 95 : 105;
        SendMessageA(preamp_, TBM_SETPOS, TRUE, percent);
        SendMessageA(window_, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, percent), reinterpret_cast<LPARAM>(preamp_));
      }
      ++moves_;
      next += 20ms;
      std::this_thread::sleep_until(next);
    }
    done_ = true;
  }

  HWND window_;
  std::vector<HWND> bands_;
  HWND preamp_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<long> moves_{0};
  std::thread thread_;
};

using SoakTest = RealSoundTest;

TEST_F(SoakTest, StreamsWithEqualizerAndRingModulationWhileSlidersMove) {
  const int seconds = SoakSeconds();
  const int firstPart = std::min(60, seconds / 4);
  std::printf("soak: %d s, first part %d s%s\n", seconds, firstPart,
              Sanitized() ? " (sanitizer build: resident memory not checked)" : "");
  PulseLoop sound;
  Watchdog dog;
  std::string lostSlot;
  std::uint64_t droppedAtStart = 0;
  std::uint64_t droppedSince = 0;
  std::vector<long> rss;  // KiB, one per second of streaming
  size_t firstSecond = 0, lastSecond = 0;
  long moves = 0;

  const int exitCode = RunProgram([&] {
    HWND w = MainWindow;
    // Ring modulation on through the panel (OK with the same size rebuilds nothing).
    ui_test::WhenDialogOpens([](HWND dialog) {
      SendDlgItemMessageA(dialog, IDC_SPECIAL_EFFECT, BM_CLICK, 0, 0);
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(w, WM_COMMAND, IDM_CONFIG, 0);
    ASSERT_EQ(EnginePlaybackDevice()->specialEffect.load(), 1);
    ASSERT_EQ(EnginePlaybackDevice()->equalizerEnabled.load(), 1);
    ASSERT_EQ(EngineCaptureDevice()->BlockSamplesOf(), 16384);

    {
      WatchedStep step(dog, "START", 0, 60s);
      SendMessageA(w, WM_COMMAND, IDC_START, 0);
    }
    ASSERT_EQ(Text(w, IDC_STATUS), "Equalizer running...");
    ASSERT_TRUE(boxes.empty()) << boxes[0].caption << ": " << boxes[0].text;
    ASSERT_TRUE(WaitUntil([&] { return sound.RecentRms(16384) > 500.0; }, 30s))
        << "no signal through Marnivo";
    firstSecond = sound.SecondRms().size() + 1;

    std::vector<HWND> bands(SliderTable, SliderTable + SliderCount);
    SliderMover mover(w, bands, GetDlgItem(w, IDC_PREAMP));
    const auto start = std::chrono::steady_clock::now();
    // The first seconds may trim what the server's first reports show as
    // extra (told on the status line, which keeps it); from then on nothing
    // may be dropped and the status line may not change.
    constexpr int kStartSeconds = 3;
    std::string settled = "Equalizer running...";
    for (int second = 1; second <= seconds; ++second) {
      WaitUntil([&] { return std::chrono::steady_clock::now() >= start + second * 1s; }, 2s);
      const std::string status = Text(w, IDC_STATUS);
      if (second == kStartSeconds) {
        settled = status;
        droppedAtStart = platform::ReadWaveCounters().playbackHeadersDropped;
      }
      if (second > kStartSeconds && lostSlot.empty() && status != settled) lostSlot = status;
      rss.push_back(ResidentKib());
    }
    droppedSince = platform::ReadWaveCounters().playbackHeadersDropped - droppedAtStart;
    mover.Finish();
    moves = mover.Moves();
    lastSecond = sound.SecondRms().size();

    {
      WatchedStep step(dog, "STOP", 0, 60s);
      SendMessageA(w, WM_COMMAND, IDC_START, 0);
    }
    EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to enable the equalizer...");
  });
  EXPECT_EQ(exitCode, 0);

  std::printf("soak: %llu blocks dropped in the first %d s, %llu after\n",
              static_cast<unsigned long long>(droppedAtStart), 3, static_cast<unsigned long long>(droppedSince));
  EXPECT_EQ(lostSlot, "") << "the status line changed after the start";
  EXPECT_EQ(droppedSince, 0u) << "blocks were dropped after the start";
  EXPECT_GT(moves, seconds * 40L) << "the slider thread was held up";  // 50 per second nominal
  EXPECT_TRUE(boxes.empty());

  // Resident memory after the first part.
  ASSERT_GT(rss.size(), static_cast<size_t>(firstPart));
  const long base = rss[firstPart - 1];
  const long peak = *std::max_element(rss.begin() + firstPart, rss.end());
  std::printf("soak: %ld slider moves; VmRSS %ld KiB at 1 s, %ld KiB after the first part, peak %ld KiB after, "
              "%ld KiB at the end\n",
              moves, rss.front(), base, peak, rss.back());
  if (!Sanitized()) {
    EXPECT_LE(peak - base, 1024L) << "resident memory grew by " << peak - base << " KiB";
  }

  // Output level, second by second, within 3 dB of the median.
  std::vector<double> levels = sound.SecondRms();
  ASSERT_GT(lastSecond, firstSecond + 2);
  std::vector<double> window(levels.begin() + firstSecond, levels.begin() + lastSecond - 1);
  std::vector<double> sorted = window;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::printf("soak: output RMS per second over %zu s: min %.0f, median %.0f, max %.0f (noise in %.0f)\n",
              window.size(), sorted.front(), median, sorted.back(), PulseLoop::NoisePeak / std::sqrt(3.0));
  EXPECT_GT(median, 1000.0);
  for (size_t k = 0; k < window.size(); ++k) {
    EXPECT_NEAR(20.0 * std::log10(window[k] / median), 0.0, 3.0) << "second " << k << " RMS " << window[k];
  }
}

}  // namespace
}  // namespace reliability
