// The configuration panel (dialog 107): the block size on a slider (position
// p stands for 2^(p + 11) samples, 2048 to 524288) and three options of the
// playback device. An option takes effect when its box is clicked; a new
// block size on OK, through a rebuild that leaves the engine stopped (START
// disabled meanwhile, the play image back, EngineStopped 1). After the rebuild
// the new playback device gets the factor of the current preamp position.
//
// While the engine holds no device (after a failed build) the panel touches
// none: it shows the size of the last build, the option boxes cleared and
// disabled, and OK builds the engine again, with whatever size is chosen.
// Check box 1069 stays disabled and clear.
//
// Threads: user-interface thread only.
#pragma once

#include "platform/win_types.h"

// The engine's block size when the panel opened.
extern int CurrentBlockSamples;
// The size chosen with the slider, applied on OK.
extern int PendingBlockSamples;

// Answers 1 after it has ended the dialog (OK, Cancel), 0 to everything else.
INT_PTR ConfigPanelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Both sizes back to 16384 (between test runs).
void ResetConfigPanelState();
