// The configuration panel: the block-size slider's codes and bounds, the
// option boxes, OK with the same or a new size while stopped and running,
// Cancel.
#include <gtest/gtest.h>

#include <string>

#include "audio/mm_in_device.h"
#include "audio/mm_out_device.h"
#include "engine/engine.h"
#include "platform/kernel/fault_injection.h"
#include "platform/window/application.h"
#include "platform/window/window.h"
#include "tests/ui/program_harness.h"
#include "ui/commands.h"
#include "ui/config_panel.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

using ConfigPanelTest = ProgramTest;

// Opens the panel, runs `inside` with it, then presses `ending` (IDOK or IDCANCEL).
void WithPanel(const std::function<void(HWND)>& inside, int ending) {
  // The lambda may capture by reference because the command below opens a modal panel and returns
  // only after the ending message has closed it. Checks placed after WithPanel therefore see the
  // engine as OK or Cancel left it.
  WhenDialogOpens([&](HWND dialog) {
    inside(dialog);
    SendMessageA(dialog, WM_COMMAND, ending, 0);
  });
  SendMessageA(MainWindow, WM_COMMAND, IDM_CONFIG, 0);
}

// No TBM_SETPOS is sent here, so the panel is driven by the notification itself. The position
// matters for the thumb codes and stays 0 for the others.
void Slide(HWND dialog, WORD code, WORD position = 0) {
  Scroll(dialog, WM_HSCROLL, IDC_BLOCK_SLIDER, code, position);
}

bool Ticked(HWND dialog, int id) {
  return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

TEST_F(ConfigPanelTest, OpensWithTheEnginesSizeAndOptions) {
  RunProgram([&] {
    // Both fields are set away from their start values before the panel opens, so the ticks below
    // can only be right if they are read from the playback device.
    EnginePlaybackDevice()->equalizerEnabled = 0;
    EnginePlaybackDevice()->bufferLinkage = 1;
    WithPanel([&](HWND dialog) {
      char caption[64] = {};
      GetWindowTextA(dialog, caption, sizeof caption);
      EXPECT_STREQ(caption, "Config panel");
      EXPECT_EQ(Text(dialog, IDC_BLOCK_SIZE), "16384");
      // Each slider position doubles the size, starting from 2048: position 3 is 2048 * 8 = 16384,
      // and the last position, 8, is 2048 * 256 = 524288.
      EXPECT_EQ(Position(dialog, IDC_BLOCK_SLIDER), 3);
      EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_BLOCK_SLIDER, TBM_GETRANGEMIN, 0, 0), 0);
      EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_BLOCK_SLIDER, TBM_GETRANGEMAX, 0, 0), 8);
      EXPECT_EQ(CurrentBlockSamples, 16384);
      EXPECT_EQ(PendingBlockSamples, 16384);
      EXPECT_FALSE(Ticked(dialog, IDC_SPECIAL_EFFECT));
      EXPECT_TRUE(Ticked(dialog, IDC_BUFFER_LINKAGE));
      // The box is worded the other way round from the field: equalizerEnabled at 0 shows as a
      // tick.
      EXPECT_TRUE(Ticked(dialog, IDC_DISABLE_EQUALIZER));
      EXPECT_FALSE(Ticked(dialog, IDC_DIRECTX));
      EXPECT_FALSE(Enabled(dialog, IDC_DIRECTX));
      for (int id : {IDC_SPECIAL_EFFECT, IDC_BUFFER_LINKAGE, IDC_DISABLE_EQUALIZER})
        EXPECT_TRUE(Enabled(dialog, id));
      EXPECT_TRUE(platform::SaveWindowImage(dialog, ScreenshotPath("config_panel.png").c_str()));
    }, IDCANCEL);
  });
}

// Each code from a given pending size: the new pending size, and whether
// label 1036 was rewritten (it holds "x" before the notification).
TEST_F(ConfigPanelTest, SliderCodesAndBounds) {
  // Up codes halve the size and down codes double it, line and page alike. At either bound the
  // size stays, but the label is still written. A thumb track sets the size from the position,
  // such as 2048 * 32 = 65536 for 5; the remaining codes leave size and label alone.
  struct Case { int from; WORD code; WORD thumb; int to; bool labelled; };
  const Case cases[] = {
      {16384, TB_LINEUP, 0, 8192, true},          {16384, TB_PAGEUP, 0, 8192, true},
      {16384, TB_LINEDOWN, 0, 32768, true},       {16384, TB_PAGEDOWN, 0, 32768, true},
      {2048, TB_LINEUP, 0, 2048, true},           {2048, TB_PAGEUP, 0, 2048, true},
      {524288, TB_LINEDOWN, 0, 524288, true},     {524288, TB_PAGEDOWN, 0, 524288, true},
      {16384, TB_THUMBTRACK, 0, 2048, true},      {16384, TB_THUMBTRACK, 8, 524288, true},
      {16384, TB_THUMBTRACK, 5, 65536, true},     {16384, TB_TOP, 0, 16384, false},
      {16384, TB_BOTTOM, 0, 16384, false},        {16384, TB_THUMBPOSITION, 6, 16384, false},
      {16384, TB_ENDTRACK, 0, 16384, false},      {16384, 9, 0, 16384, false},
  };
  RunProgram([&] {
    mm_In_Device* capture = EngineCaptureDevice();
    WithPanel([&](HWND dialog) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " code " << c.code << " thumb " << c.thumb);
        // The pending size is set directly, so each case starts from its own value and does not
        // depend on the case before it.
        PendingBlockSamples = c.from;
        // The marker tells a label that was rewritten with the same number, as at the bounds, from
        // one that was not touched.
        SetDlgItemTextA(dialog, IDC_BLOCK_SIZE, "x");
        Slide(dialog, c.code, c.thumb);
        EXPECT_EQ(PendingBlockSamples, c.to);
        EXPECT_EQ(Text(dialog, IDC_BLOCK_SIZE), c.labelled ? std::to_string(c.to) : "x");
      }
      // A notification from another control is not the slider's.
      PendingBlockSamples = 16384;
      // The message has a valid code but names the OK button as its sender, so the panel has to
      // compare the handle in lParam before acting.
      SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_LINEUP, 0),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      EXPECT_EQ(PendingBlockSamples, 16384);
    }, IDCANCEL);
    EXPECT_EQ(EngineCaptureDevice(), capture);  // moving the slider never touches the engine
  });
}

TEST_F(ConfigPanelTest, OkWithTheSameSizeAfterMovingAwayAndBackDoesNothing) {
  RunProgram([&] {
    mm_In_Device* capture = EngineCaptureDevice();
    mm_Out_Device* playback = EnginePlaybackDevice();
    WithPanel([&](HWND dialog) {
      // The pending size goes from 16384 to 32768 and back. OK compares the final size with the
      // current one, so the moves in between do not cause a rebuild, and the unchanged device
      // pointers show it.
      Slide(dialog, TB_LINEDOWN);
      Slide(dialog, TB_LINEUP);
    }, IDOK);
    EXPECT_EQ(EngineCaptureDevice(), capture);
    EXPECT_EQ(EnginePlaybackDevice(), playback);
    EXPECT_EQ(Text(MainWindow, IDC_BUFFER_LATENCY), "0.1858");
  });
}

TEST_F(ConfigPanelTest, OkWithANewSizeWhileStoppedRebuildsAndLeavesStartAlone) {
  RunProgram([&] {
    HWND w = MainWindow;
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    SendMessageA(w, WM_COMMAND, IDC_START, 0);  // stopped, status "enable"
    // The preamp is moved off its start value first; a new playback device that came up with its
    // own default would otherwise pass the factor check below.
    Scroll(w, WM_HSCROLL, IDC_PREAMP, TB_THUMBTRACK, 150);
    WithPanel([&](HWND dialog) { Slide(dialog, TB_THUMBTRACK, 5); }, IDOK);
    ASSERT_NE(EngineCaptureDevice(), nullptr);
    EXPECT_EQ(EngineCaptureDevice()->BlockSamplesOf(), 65536);
    EXPECT_EQ(EnginePlaybackDevice()->BlockSamplesOf(), 65536);
    // The size is four times the initial one, and so is the latency: 0.1858 becomes 0.7430 after
    // rounding. The total label shows half of that.
    EXPECT_EQ(Text(w, IDC_BUFFER_LATENCY), "0.7430");
    EXPECT_EQ(Text(w, IDC_TOTAL_LATENCY), "0.3715");
    // The status is the one left by the stop above, so a rebuild while stopped does not write its
    // own message.
    EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to enable the equalizer...");
    EXPECT_EQ(EngineStopped, 1);
    // The new playback device plays with the factor the slider shows.
    EXPECT_EQ(EnginePlaybackDevice()->preampFactor.load(), static_cast<float>(150 * 0.01));
    // Starting afterwards shows that the rebuilt devices work, and the panel opened while running
    // must report the new size as current.
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    EXPECT_TRUE(sound->CaptureRunning());
    WithPanel([&](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_BLOCK_SIZE), "65536"); }, IDCANCEL);
  });
}

TEST_F(ConfigPanelTest, OkWithANewSizeWhileRunningStopsAndWaitsForStart) {
  RunProgram([&] {
    HWND w = MainWindow;
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    ASSERT_TRUE(sound->CaptureRunning());
    // A box during the rebuild (the gain curve finds no memory once) shows the
    // window as the rebuild leaves it meanwhile.
    std::string statusDuring;
    // The flag starts as true and the status text as empty, so both checks below fail if no box
    // appeared and the observer never ran.
    bool startEnabledDuring = true;
    // The observer runs in the middle of the rebuild, when the box comes up, which is the only
    // moment the temporary status and the disabled button can be read.
    onBox = [&](const platform::MessageBoxRecord&) {
      statusDuring = Text(w, IDC_STATUS);
      startEnabledDuring = Enabled(w, IDC_START);
    };
    WithPanel([&](HWND dialog) {
      // The size has to change for OK to rebuild at all; a page up halves it to 8192. The failure
      // is armed after that, directly before OK, so that the single failing heap allocation falls
      // into the rebuild and is not used up earlier.
      Slide(dialog, TB_PAGEUP);
      platform::FailNextAllocations(platform::FaultPoint::Heap, 1);
    }, IDOK);
    // The observer refers to local variables of this lambda, so it is removed before they go out
    // of scope.
    onBox = nullptr;
    EXPECT_EQ(statusDuring, "Resetting configuration...please wait...");
    EXPECT_FALSE(startEnabledDuring);
    EXPECT_EQ(Text(w, IDC_STATUS), "Push Play to re-start the Equalizer...");
    EXPECT_EQ(ButtonImage(w, IDC_START), reinterpret_cast<LRESULT>(PlayIcon));
    EXPECT_TRUE(Enabled(w, IDC_START));
    EXPECT_EQ(EngineStopped, 1);
    // Both devices stay closed after the rebuild: the program does not resume by itself but shows
    // the play icon and waits for START.
    EXPECT_FALSE(sound->CaptureOpen());
    EXPECT_FALSE(sound->PlaybackOpen());
    ASSERT_NE(EngineCaptureDevice(), nullptr);
    EXPECT_EQ(EngineCaptureDevice()->BlockSamplesOf(), 8192);
    EXPECT_EQ(Text(w, IDC_BUFFER_LATENCY), "0.0929");
  });
}

TEST_F(ConfigPanelTest, CancelDropsTheSizeAndKeepsOptionChanges) {
  RunProgram([&] {
    mm_In_Device* capture = EngineCaptureDevice();
    WithPanel([&](HWND dialog) {
      // An option click writes to the playback device immediately and is not held back until OK,
      // which is why Cancel has nothing to undo for the options.
      SendDlgItemMessageA(dialog, IDC_DISABLE_EQUALIZER, BM_CLICK, 0, 0);
      EXPECT_EQ(EnginePlaybackDevice()->equalizerEnabled.load(), 0);  // at once
      SendDlgItemMessageA(dialog, IDC_SPECIAL_EFFECT, BM_CLICK, 0, 0);
      EXPECT_EQ(EnginePlaybackDevice()->specialEffect.load(), 1);
      // Two clicks bring the linkage back to 0, so the field follows the box in both directions.
      SendDlgItemMessageA(dialog, IDC_BUFFER_LINKAGE, BM_CLICK, 0, 0);
      SendDlgItemMessageA(dialog, IDC_BUFFER_LINKAGE, BM_CLICK, 0, 0);
      EXPECT_EQ(EnginePlaybackDevice()->bufferLinkage.load(), 0);
      // Position 7 makes 262144 the pending size. Cancel leaves the engine alone, and the panel
      // opened next must start again from the engine's 16384 and not from this leftover.
      Slide(dialog, TB_THUMBTRACK, 7);
    }, IDCANCEL);
    EXPECT_EQ(EngineCaptureDevice(), capture);
    EXPECT_EQ(EnginePlaybackDevice()->equalizerEnabled.load(), 0);
    EXPECT_EQ(EnginePlaybackDevice()->specialEffect.load(), 1);
    WithPanel([&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_BLOCK_SIZE), "16384");
      EXPECT_TRUE(Ticked(dialog, IDC_DISABLE_EQUALIZER));
      EXPECT_TRUE(Ticked(dialog, IDC_SPECIAL_EFFECT));
    }, IDCANCEL);
  });
}

TEST_F(ConfigPanelTest, OptionsAreBackAtTheirStartValuesAfterARebuild) {
  RunProgram([&] {
    WithPanel([&](HWND dialog) {
      SendDlgItemMessageA(dialog, IDC_SPECIAL_EFFECT, BM_CLICK, 0, 0);
      SendDlgItemMessageA(dialog, IDC_DISABLE_EQUALIZER, BM_CLICK, 0, 0);
      // The new size is what makes OK replace the playback device. The options live in that
      // device, so the clicks above are lost with it and the new one starts with the effect off
      // and the equalizer on.
      Slide(dialog, TB_LINEDOWN);
    }, IDOK);
    EXPECT_EQ(EnginePlaybackDevice()->specialEffect.load(), 0);
    EXPECT_EQ(EnginePlaybackDevice()->equalizerEnabled.load(), 1);
    WithPanel([&](HWND dialog) {
      EXPECT_FALSE(Ticked(dialog, IDC_SPECIAL_EFFECT));
      EXPECT_FALSE(Ticked(dialog, IDC_DISABLE_EQUALIZER));
      EXPECT_EQ(Text(dialog, IDC_BLOCK_SIZE), "32768");
      EXPECT_EQ(Position(dialog, IDC_BLOCK_SLIDER), 4);
    }, IDCANCEL);
  });
}

// After a failed build the engine holds no device: the panel shows the size
// it would build and the options cleared and disabled, and OK builds again.
TEST_F(ConfigPanelTest, WithoutDevicesThePanelRebuildsACompleteEngine) {
  // The failure is armed before RunProgram because the first engine is built while the program
  // starts, before the lambda runs.
  platform::FailNextAllocations(platform::FaultPoint::GlobalAlloc, 1000);
  RunProgram([&] {
    // The rest of the 1000 failures is cancelled first, so that the later build through the panel
    // gets its memory.
    platform::FailNextAllocations(platform::FaultPoint::GlobalAlloc, 0);
    HWND w = MainWindow;
    ASSERT_EQ(EngineCaptureDevice(), nullptr);
    ASSERT_EQ(EnginePlaybackDevice(), nullptr);
    bool deviceBox = false;
    // Startup may record more than one box here, so the list is searched for the device error and
    // its length is not checked.
    for (const auto& box : boxes)
      deviceBox |= box.text == "Error creating MM object class mm_In_Device" && box.caption == "Marnivo: Internal Error";
    EXPECT_TRUE(deviceBox);

    SendMessageA(w, WM_COMMAND, IDC_START, 0);  // nothing to start, the window shows running
    EXPECT_EQ(EngineStopped, 0);
    EXPECT_EQ(sound->CaptureOpens(), 0);
    // The second press takes the window back to stopped, so the OK below rebuilds from the stopped
    // state.
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    EXPECT_EQ(EngineStopped, 1);

    WithPanel([&](HWND dialog) {
      EXPECT_EQ(Text(dialog, IDC_BLOCK_SIZE), "16384");
      EXPECT_EQ(Position(dialog, IDC_BLOCK_SLIDER), 3);
      for (int id : {IDC_SPECIAL_EFFECT, IDC_BUFFER_LINKAGE, IDC_DISABLE_EQUALIZER}) {
        EXPECT_FALSE(Ticked(dialog, id)) << id;
        EXPECT_FALSE(Enabled(dialog, id)) << id;
      }
      // The command is sent straight to the panel, since a click would not get through the
      // disabled box. The handler has to do without a playback device.
      SendMessageA(dialog, WM_COMMAND, IDC_SPECIAL_EFFECT, 0);  // no device to write
    }, IDOK);
    // The size was not changed in the panel, yet OK has built the engine: with no devices present,
    // an equal size does not count as nothing to do.
    ASSERT_NE(EngineCaptureDevice(), nullptr);
    ASSERT_NE(EnginePlaybackDevice(), nullptr);
    EXPECT_EQ(EngineCaptureDevice()->BlockSamplesOf(), 16384);
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    EXPECT_TRUE(sound->CaptureRunning());
    EXPECT_TRUE(sound->PlaybackOpen());
  });
}

}  // namespace
}  // namespace ui_test
