#include "audio/worker_thread.h"

#include "audio/mm_device.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_end.h"

DWORD DeviceThreadProc(LPVOID device) {
  auto* self = static_cast<mm_Device*>(device);
  self->OnThreadStart();
  self->MessagePump();
  return 0;
}

WorkerThread::WorkerThread(mm_Device* device) : threadId(0), threadHandle(nullptr) {
  threadHandle = CreateThread(nullptr, 0, DeviceThreadProc, device, CREATE_SUSPENDED, &threadId);
}

WorkerThread::~WorkerThread() {
  End();
  if (threadHandle != nullptr) CloseHandle(threadHandle);
}

int WorkerThread::Post(UINT message) {
  PostThreadMessageA(threadId, message, 0, 0);
  return 1;
}

void WorkerThread::End() {
  if (ended_ || threadHandle == nullptr) return;
  ended_ = true;
  platform::EndSuspendedThread(threadHandle);
}
