// Start/stop storm on the private sound server: 500 START/STOP cycles as
// fast as the window takes them, then 100 block-size rebuilds through the
// configuration panel while running, cycling through all nine sizes. Every
// step runs under the watchdog (a hang fails with the step and its cycle);
// the threads of the process and the kernel's thread records are counted
// before and after; leaks are the LeakSanitizer build's to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "audio/mm_in_device.h"
#include "audio/mm_out_device.h"
#include "engine/engine.h"
#include "platform/kernel/kernel_inspection.h"
#include "platform/window/window.h"
#include "tests/reliability/process_stats.h"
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

constexpr int StartStopCycles = 500;
constexpr int Rebuilds = 100;
// Many times what a step takes even under ThreadSanitizer: past it, a hang.
constexpr auto StepDeadline = 60s;

using StormTest = RealSoundTest;

// OK in the configuration panel with the slider at `position` (2^(p+11) samples).
void RebuildThroughPanel(int position) {
  ui_test::WhenDialogOpens([position](HWND dialog) {
    ui_test::Scroll(dialog, WM_HSCROLL, IDC_BLOCK_SLIDER, TB_THUMBTRACK, static_cast<WORD>(position));
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  SendMessageA(MainWindow, WM_COMMAND, IDM_CONFIG, 0);
}

TEST_F(StormTest, StartStopCyclesAndRebuildsWhileRunning) {
  Watchdog dog;
  int cycles = 0, rebuilds = 0;
  int threadsBefore = 0, threadsAfter = 0;
  long recordsBefore = 0, recordsAfter = 0;
  double longestStopMs = 0.0, longestRebuildMs = 0.0;
  int longestStopCycle = 0;

  const int exitCode = RunProgram([&] {
    HWND w = MainWindow;
    // One cycle of each kind first, so that threads Qt starts once (its
    // thread pool, the dialog machinery) exist before counting.
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    RebuildThroughPanel(3);  // same size: nothing rebuilt, the engine still runs
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    ASSERT_EQ(EngineStopped, 1);
    ASSERT_TRUE(boxes.empty()) << boxes[0].caption << ": " << boxes[0].text;
    threadsBefore = ProcessThreads();
    recordsBefore = platform::LiveThreadRecords();

    for (int cycle = 1; cycle <= StartStopCycles; ++cycle) {
      {
        WatchedStep step(dog, "START", cycle, StepDeadline);
        SendMessageA(w, WM_COMMAND, IDC_START, 0);
      }
      ASSERT_EQ(EngineStopped, 0) << "cycle " << cycle;
      const auto stopStart = std::chrono::steady_clock::now();
      {
        WatchedStep step(dog, "STOP", cycle, StepDeadline);
        SendMessageA(w, WM_COMMAND, IDC_START, 0);
      }
      const double stopMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopStart).count();
      if (stopMs > longestStopMs) {
        longestStopMs = stopMs;
        longestStopCycle = cycle;
      }
      ASSERT_EQ(EngineStopped, 1) << "cycle " << cycle;
      ASSERT_EQ(Text(w, IDC_STATUS), "Push PLAY to enable the equalizer...") << "cycle " << cycle;
      ASSERT_TRUE(boxes.empty()) << "cycle " << cycle << ": " << boxes[0].caption << ": " << boxes[0].text;
      cycles = cycle;
    }

    // Rebuilds while running, through every size: 2^(p+11) for p = 4, 5, ...
    // 8, 0, 1, ... so that each differs from the one before.
    for (int rebuild = 1; rebuild <= Rebuilds; ++rebuild) {
      const int position = (rebuild + 3) % 9;
      {
        WatchedStep step(dog, "START before rebuild", rebuild, StepDeadline);
        SendMessageA(w, WM_COMMAND, IDC_START, 0);
      }
      ASSERT_EQ(EngineStopped, 0) << "rebuild " << rebuild;
      const auto began = std::chrono::steady_clock::now();
      {
        WatchedStep step(dog, "rebuild", rebuild, StepDeadline);
        RebuildThroughPanel(position);
      }
      longestRebuildMs = std::max(
          longestRebuildMs,
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
      ASSERT_EQ(EngineStopped, 1) << "rebuild " << rebuild;
      ASSERT_NE(EngineCaptureDevice(), nullptr) << "rebuild " << rebuild;
      ASSERT_EQ(EngineCaptureDevice()->BlockSamplesOf(), 2048 << position) << "rebuild " << rebuild;
      ASSERT_EQ(EnginePlaybackDevice()->BlockSamplesOf(), 2048 << position) << "rebuild " << rebuild;
      ASSERT_EQ(Text(w, IDC_STATUS), "Push Play to re-start the Equalizer...") << "rebuild " << rebuild;
      ASSERT_TRUE(boxes.empty()) << "rebuild " << rebuild << ": " << boxes[0].caption << ": " << boxes[0].text;
      rebuilds = rebuild;
    }
    // Back to the start size, stopped, as before the count.
    RebuildThroughPanel(3);
    threadsAfter = ProcessThreads();
    recordsAfter = platform::LiveThreadRecords();
  });
  EXPECT_EQ(exitCode, 0);
  std::printf("storm: %d START/STOP cycles, longest STOP %.1f ms (cycle %d); %d rebuilds, longest %.1f ms; "
              "process threads %d before, %d after; thread records %ld before, %ld after\n",
              cycles, longestStopMs, longestStopCycle, rebuilds, longestRebuildMs, threadsBefore, threadsAfter,
              recordsBefore, recordsAfter);
  EXPECT_EQ(cycles, StartStopCycles);
  EXPECT_EQ(rebuilds, Rebuilds);
  EXPECT_EQ(recordsAfter, recordsBefore);
  // Qt's pool threads may have expired meanwhile, none may have been added.
  EXPECT_LE(threadsAfter, threadsBefore);
  // After the shutdown no thread of the devices is left.
  EXPECT_EQ(platform::LiveThreadRecords(), 0);
}

}  // namespace
}  // namespace reliability
