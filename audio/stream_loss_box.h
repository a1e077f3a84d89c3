// What the user is told when the sound system ends an open stream (the server
// went away): one box, with no owner, caption "Marnivo: Multimedia IN System
// Error" and MB_ICONWARNING, whose text is the sound system's reason. It is
// the capture device's box, whichever stream reported the loss first. It is
// shown on the user-interface thread while the program goes on running; the
// reporting worker never waits for it.
//
// One box per loss: the first report since the last successful open shows it;
// further reports (the other stream of the same loss, or a later one before
// any device opened again) show nothing. Process-wide and never destroyed, so
// a box posted by a device that is deleted before it shows still finds its
// text.
#pragma once

// A device worker, on MM_WIM_LOST / MM_WOM_LOST of its current handle: takes
// the wave layer's recorded reason and posts the box to the user-interface
// thread (it appears when that thread next serves calls: in GetMessageA and
// every event loop). No wait, no allocation, a short lock.
void ReportStreamLoss();
// A device opened: the next report shows a box again. Any thread.
void RearmStreamLoss();
