#include "platform/kernel/event_object.h"
#include "platform/kernel/handle_registry.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_record.h"

// Global memory handles are not closed here (GlobalFree frees them): FALSE.
BOOL CloseHandle(HANDLE object) {
  using namespace platform::kernel;
  if (const auto thread = platform::RemoveHandle<ThreadRecord>(object)) {
    CloseThreadHandle(thread);
    return TRUE;
  }
  if (const auto event = platform::RemoveHandle<EventObject>(object)) {
    CloseEventHandle(event);
    return TRUE;
  }
  return FALSE;
}
