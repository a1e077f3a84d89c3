// The two window-system calls of the signal path (platform/window/window.h),
// named here alone so that dsp needs nothing else of the window layer.
// Any thread: from a worker they are served by the user-interface thread.
#pragma once

#include "platform/win_types.h"

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline constexpr UINT kMemoryErrorIcon = 0x00000030;  // MB_ICONWARNING
