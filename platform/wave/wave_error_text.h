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

}  // namespace platform
