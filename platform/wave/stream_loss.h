// What the user sees when the sound system ends open streams (the server went
// away): one box, with no owner, caption "Marnivo: Multimedia IN System Error"
// and MB_ICONWARNING, whose text is the sound system's reason. It is shown on
// the user-interface thread, while the program goes on running.
//
// One box per loss: the first report since the last successful open shows it;
// further reports (the other stream of the same loss, or a later one before any
// stream opened again) show nothing. Process-wide, never destroyed, so a report
// that arrives while its handle is being closed touches nothing freed.
#pragma once

namespace platform {

// Any thread, including a sound server's own, with its lock held: records the
// reason and posts the box to the user-interface thread (PostUiCall). No wait,
// no allocation, a short lock. The box appears when that thread next serves
// calls (in GetMessageA and every event loop).
void ReportStreamLost(const char* reason);
// A stream opened: the next report shows a box again. Any thread, short lock.
void RearmStreamLoss();

}  // namespace platform
