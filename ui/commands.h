// The main window's commands (buttons, check box, menu items) and the notice
// box. Only the command id (low word of wParam) is looked at.
//
//   1 Quit        -> WM_DESTROY to the window itself (the shutdown)
//   1001 START    -> StartEngine / StopEngine, images and status texts
//   1015          -> ResetBands      1040 -> link toggle
//   1059, 1060    -> "Sorry, not done yet !"
//   1061          -> command 40004   1066 -> command 40003
//   40001 Exit    -> command 1       40002 -> nothing
//   40003         -> About box (105) 40004 -> configuration panel (107)
//
// Threads: user-interface thread only.
#pragma once

#include "platform/win_types.h"

// Returns 0 for every command.
LRESULT OnCommand(HWND window, WPARAM wParam);
// A notice box without owner: caption "Marnivo : Message ", stop icon, OK.
void ShowMessage(LPCSTR text);

// Stopping the running engine from a command: START disabled, `status` shown
// and the engine stopped; then START enabled again with the play image,
// `status` shown and the engine marked stopped.
void StopRunningEngine(LPCSTR status);
void ShowEngineStopped(LPCSTR status);

// The modal dialog (About box or configuration panel) that is open, null
// while none is: set by the dialog procedures at WM_INITDIALOG, cleared when
// the dialog has ended. Lets a test reach the dialog's controls.
extern HWND OpenDialog;
