// Memory exhausted, on the scripted sound system: the kernel's fault hook
// makes one allocation fail, and the test walks that failure through every
// allocation the system makes in a phase (the first activation: tables,
// gain curves, devices, capture blocks, ring blocks, float buffers; a
// rebuild of a running engine through the configuration panel; START), for
// each kind of allocation (the system's own arrays and objects, GlobalAlloc,
// GlobalLock). After each failure: the system has shown its boxes, the
// engine holds a whole pair or none, the program still starts again once
// memory is back (through the configuration panel when the engine holds no
// device) and streams, and Quit ends it with exit code 0. Leaks are the
// LeakSanitizer build's to find. The table of fault points is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/mm_in_device.h"
#include "audio/mm_out_device.h"
#include "dsp/fft.h"
#include "engine/engine.h"
#include "platform/kernel/fault_injection.h"
#include "platform/kernel/kernel_inspection.h"
#include "platform/window/window.h"
#include "tests/reliability/reliability_support.h"
#include "ui/commands.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;
using platform::FaultPoint;
using ui_test::Text;
using ui_test::WaitUntil;

enum class Phase { FirstActivation, RebuildWhileRunning, Start };

const char* NameOf(Phase phase) {
  switch (phase) {
    case Phase::FirstActivation: return "first activation";
    case Phase::RebuildWhileRunning: return "rebuild to 8192 while running";
    case Phase::Start: return "START";
  }
  return "?";
}

const char* NameOf(FaultPoint point) {
  switch (point) {
    case FaultPoint::Heap: return "Heap";
    case FaultPoint::GlobalAlloc: return "GlobalAlloc";
    case FaultPoint::GlobalLock: return "GlobalLock";
  }
  return "?";
}

struct Sweep {
  Phase phase;
  FaultPoint point;
};

// One row of the printed table.
struct Row {
  int index = 0;
  std::vector<std::string> boxes;  // "caption: text"
  std::string engine;
  bool fftTableMissing = false;
};

class MemoryFaultTest : public ui_test::ProgramTest, public testing::WithParamInterface<Sweep> {
 protected:
  // OK in the panel with the slider at `position`.
  static void PanelOk(int position) {
    ui_test::WhenDialogOpens([position](HWND dialog) {
      ui_test::Scroll(dialog, WM_HSCROLL, IDC_BLOCK_SLIDER, TB_THUMBTRACK, static_cast<WORD>(position));
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(MainWindow, WM_COMMAND, IDM_CONFIG, 0);
  }

  // START with memory back: the program streams a block of the scripted input.
  void StartsAndStreams() {
    HWND w = MainWindow;
    if (EngineStopped == 0) SendMessageA(w, WM_COMMAND, IDC_START, 0);
    if (EngineCaptureDevice() == nullptr) PanelOk(3);  // builds a whole engine again
    ASSERT_NE(EngineCaptureDevice(), nullptr);
    ASSERT_NE(EnginePlaybackDevice(), nullptr);
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    ASSERT_EQ(EngineStopped, 0);
    ASSERT_TRUE(sound->CaptureRunning());
    ASSERT_TRUE(sound->PlaybackOpen());
    const int samples = EngineCaptureDevice()->BlockSamplesOf();
    std::vector<std::int16_t> input(static_cast<size_t>(samples) * 4);
    for (size_t k = 0; k < input.size(); ++k) input[k] = static_cast<std::int16_t>(k % 64 < 32 ? 3000 : -3000);
    sound->ClearPlayed();
    sound->PushCapture(input);
    EXPECT_TRUE(WaitUntil([&] {
      sound->AdvanceFrames(1024);
      for (std::int16_t s : sound->Played())
        if (s != 0) return true;
      return false;
    }, 30s)) << "nothing played after the start";
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    EXPECT_EQ(EngineStopped, 1);
    EXPECT_FALSE(sound->CaptureOpen());
  }
};

TEST_P(MemoryFaultTest, EveryAllocationOfThePhaseFailsOnceAndTheProgramRecovers) {
  const Sweep sweep = GetParam();
  std::vector<Row> rows;
  bool reachedEnd = false;
  for (int index = 0; index < 100; ++index) {
    SCOPED_TRACE(testing::Message() << NameOf(sweep.phase) << ", " << NameOf(sweep.point) << " allocation #"
                                    << index);
    TearDown();
    SetUp();
    boxes.clear();
    bool scriptRan = false;
    bool consumed = false;
    Row row;
    row.index = index;
    if (sweep.phase == Phase::FirstActivation) platform::FailAllocationAfter(sweep.point, index);
    const int exitCode = RunProgram([&] {
      scriptRan = true;
      HWND w = MainWindow;
      if (sweep.phase == Phase::RebuildWhileRunning) {
        SendMessageA(w, WM_COMMAND, IDC_START, 0);
        platform::FailAllocationAfter(sweep.point, index);
        PanelOk(2);
      } else if (sweep.phase == Phase::Start) {
        platform::FailAllocationAfter(sweep.point, index);
        SendMessageA(w, WM_COMMAND, IDC_START, 0);
      }
      consumed = platform::ArmedAllocationFailures(sweep.point) == 0;
      platform::FailNextAllocations(sweep.point, 0);
      row.fftTableMissing = FftPrepared() == 0;
      // The engine holds a whole pair or nothing.
      EXPECT_EQ(EngineCaptureDevice() == nullptr, EnginePlaybackDevice() == nullptr);
      row.engine = EngineCaptureDevice() == nullptr
                       ? "no devices"
                       : "devices of " + std::to_string(EngineCaptureDevice()->BlockSamplesOf());
      if (!consumed) return;
      for (const auto& box : boxes) row.boxes.push_back(box.caption + ": " + box.text);
      const size_t shown = boxes.size();
      StartsAndStreams();
      EXPECT_EQ(boxes.size(), shown) << "a box once memory was back: " << boxes.back().text;
    });
    if (!scriptRan) consumed = platform::ArmedAllocationFailures(sweep.point) == 0;
    platform::FailNextAllocations(sweep.point, 0);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(MarnivoShutDown());
    EXPECT_FALSE(sound->CaptureOpen());
    EXPECT_FALSE(sound->PlaybackOpen());
    if (!consumed) {
      reachedEnd = true;
      break;
    }
    if (!scriptRan) {
      // The program ended itself at its first activation (no tables): it has
      // said why, and a new start with memory back streams.
      for (const auto& box : boxes) row.boxes.push_back(box.caption + ": " + box.text);
      row.engine = "program ended itself";
      TearDown();
      SetUp();
      boxes.clear();
      EXPECT_EQ(RunProgram([&] { StartsAndStreams(); }), 0);
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_TRUE(!row.boxes.empty() || row.fftTableMissing) << "a failed allocation went unreported";
    for (const auto& box : row.boxes) EXPECT_EQ(box.rfind("Marnivo", 0), 0u) << box;
    rows.push_back(row);
    if (HasFatalFailure()) break;
  }
  EXPECT_TRUE(reachedEnd) << "more than 100 allocations in the phase";
  std::printf("fault points: %s, %s: %zu allocations\n", NameOf(sweep.phase), NameOf(sweep.point), rows.size());
  for (const Row& row : rows) {
    std::printf("  #%-2d -> %s%s;", row.index, row.engine.c_str(),
                row.fftTableMissing ? ", FFT table missing (twiddles computed per stage)" : "");
    if (row.boxes.empty()) std::printf(" no box");
    for (const auto& box : row.boxes) std::printf(" [%s]", box.c_str());
    std::printf("\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Phases, MemoryFaultTest,
    testing::Values(Sweep{Phase::FirstActivation, FaultPoint::Heap},
                    Sweep{Phase::FirstActivation, FaultPoint::GlobalAlloc},
                    Sweep{Phase::FirstActivation, FaultPoint::GlobalLock},
                    Sweep{Phase::RebuildWhileRunning, FaultPoint::Heap},
                    Sweep{Phase::RebuildWhileRunning, FaultPoint::GlobalAlloc},
                    Sweep{Phase::RebuildWhileRunning, FaultPoint::GlobalLock},
                    Sweep{Phase::Start, FaultPoint::Heap},
                    Sweep{Phase::Start, FaultPoint::GlobalAlloc},
                    Sweep{Phase::Start, FaultPoint::GlobalLock}),
    [](const testing::TestParamInfo<Sweep>& info) {
      std::string name = std::string(NameOf(info.param.phase)) + "_" + NameOf(info.param.point);
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
}  // namespace reliability

namespace reliability {
namespace {

// The transform's twiddle table is made once per process, by the first
// playback device built; in a fresh process (ctest runs each test in its own)
// it is the thirteenth of the first activation's own allocations, after the
// four tables, the two curves, the capture device and its blocks, the
// playback device, its ring and its two float buffers. Without it the
// transform computes its twiddles stage by stage: no box, and the program
// streams as before.
using FftTableFaultTest = ui_test::ProgramTest;

TEST_F(FftTableFaultTest, ProgramStreamsWithoutTheTwiddleTable) {
  if (FftPrepared() != 0) GTEST_SKIP() << "the table exists already in this process";
  platform::FailAllocationAfter(FaultPoint::Heap, 12);
  const int exitCode = RunProgram([&] {
    ASSERT_EQ(platform::ArmedAllocationFailures(FaultPoint::Heap), 0) << "the failure was not reached";
    platform::FailNextAllocations(FaultPoint::Heap, 0);
    ASSERT_EQ(FftPrepared(), 0);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    ASSERT_NE(EnginePlaybackDevice(), nullptr);
    SendMessageA(MainWindow, WM_COMMAND, IDC_START, 0);
    std::vector<std::int16_t> input(16384 * 4);
    for (size_t k = 0; k < input.size(); ++k) input[k] = static_cast<std::int16_t>(k % 64 < 32 ? 3000 : -3000);
    sound->PushCapture(input);
    EXPECT_TRUE(WaitUntil([&] {
      sound->AdvanceFrames(1024);
      for (std::int16_t s : sound->Played())
        if (s != 0) return true;
      return false;
    }, 30s)) << "nothing played without the table";
    SendMessageA(MainWindow, WM_COMMAND, IDC_START, 0);
  });
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace reliability
