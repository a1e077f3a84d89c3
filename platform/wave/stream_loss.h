// The reason of the last stream that the sound system ended while it was open
// (the server went away, or it dropped the stream). The wave layer records it
// here, then notifies the handle's callback thread (MM_WIM_LOST /
// MM_WOM_LOST, wave.h); what the user is told is the device layer's business.
//
// Process-wide and never destroyed, so a notification handled after its handle
// was closed still finds the text.
#pragma once

#include <cstddef>

namespace platform {

// Any thread, including a sound server's own with its lock held: keeps the
// reason (truncated to 255 bytes). No wait, no allocation, a short lock.
void RecordStreamLoss(const char* reason);
// Copies the last recorded reason into text (at most size bytes, terminated;
// empty before the first loss). Any thread, a short lock.
void CopyStreamLossReason(char* text, std::size_t size);

}  // namespace platform
