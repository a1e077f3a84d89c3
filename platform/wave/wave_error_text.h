// Error texts of the wave calls, and the sound system's reasons behind them.
//
// Every error result that a wave call returns is recorded here with the
// sound system's reason (or none, when the wave layer itself refused). The
// text of a code is that reason when the last return of the code carried one,
// otherwise the code's standard text. Any thread; a short lock, no allocation.
#pragma once

#include <string_view>

#include "platform/wave/wave.h"

namespace platform {

// Returns `code`, after recording `reason` (empty: none) as its latest reason.
MMRESULT RecordResult(MMRESULT code, std::string_view reason = {});
// Copies the text of `code` into text (at most textSize - 1 chars and a NUL).
MMRESULT CopyErrorText(MMRESULT code, LPSTR text, UINT textSize);
// As CopyErrorText, but when `code` is the last error that a wave call on the
// calling thread returned, the text is that return's (its reason, or the
// standard text when it had none), whatever calls on other threads recorded
// for the same code since. For a thread that opens one device while another
// opens the other and whose text is shown later.
MMRESULT CopyThreadErrorText(MMRESULT code, LPSTR text, UINT textSize);

}  // namespace platform
