#include "audio/mm_in_device.h"

#include <new>

#include "audio/mm_out_device.h"
#include "audio/stream_loss_box.h"
#include "platform/wave/header_flags.h"
#include "platform/wave/wave_error_text.h"
#include "platform/kernel/fault_injection.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"

namespace {

void ReportConstructionError() {
  MessageBoxA(nullptr, "Error creating MM object class mm_In_Device", "Marnivo: Internal Error",
              MB_ICONERROR);
}

}  // namespace

mm_In_Device::mm_In_Device(HWND owner, int samples) {
  ownerWindow = owner;
  eventHandle = CreateEventA(nullptr, FALSE, TRUE, "InEvent");
  blocks = platform::NewArray<AudioHeader>(blockCount);
  blockSamples = samples;
  if (blocks == nullptr) {
    constructionFailed = true;
    ReportConstructionError();
    return;
  }
  for (int i = 0; i < blockCount; ++i) {
    if (!blocks[i].Resize(blockSamples)) {
      constructionFailed = true;
      ReportConstructionError();
      return;
    }
  }
}

mm_In_Device::~mm_In_Device() {
  Stop();
  Close();
  QuitThread();
  // The worker is halted here; end it before the blocks it reads go away.
  worker.End();
  if (eventHandle != nullptr) CloseHandle(eventHandle);
  delete[] blocks;
}

void mm_In_Device::OnThreadStart() {}

int mm_In_Device::MessagePump() {
  return PumpMessages(
      MM_WIM_OPEN, MM_WIM_CLOSE, MM_WIM_DATA, MM_WIM_LOST,
      [this](WAVEHDR* header, const void* from) {
        // The notices of an earlier open (the blocks returned at the last
        // STOP) are dropped: a restart plays nothing recorded before it. A
        // block queued again is the sound system's: it is never read while it
        // fills.
        if (from != waveIn || (platform::LoadFlags(header) & WHDR_INQUEUE) != 0) return;
        // The whole block goes on, whatever dwBytesRecorded says.
        if (playbackDevice != nullptr) {
          playbackDevice->SubmitBlock(reinterpret_cast<const short*>(header->lpData));
        }
        waveInAddBuffer(waveIn, header, sizeof(WAVEHDR));
      },
      [this](const void* handle) {
        // A loss of an earlier handle (queued while the worker was halted) is
        // over: that run was stopped.
        if (handle == waveIn) ReportStreamLoss();
      });
}

int mm_In_Device::ReportError(MMRESULT result) {
  char text[256] = {};
  waveInGetErrorTextA(result, text, 254);
  return ShowErrorText(text);
}

int mm_In_Device::ShowErrorText(LPCSTR text) {
  return MessageBoxA(nullptr, text, "Marnivo: Multimedia IN System Error", MB_ICONWARNING);
}

int mm_In_Device::Open() {
  OpenSoundCard();
  return FinishOpen();
}

void mm_In_Device::OpenSoundCard() {
  if (isOpen == 1 || constructionFailed) return;
  lastResult = waveInOpen(&waveIn, WAVE_MAPPER, &waveFormat, worker.threadId, 0, CALLBACK_THREAD);
  // Taken now: the playback open, on another thread, may record its own
  // reason for the same code before the box shows.
  if (lastResult != 0) platform::CopyThreadErrorText(lastResult, openErrorText, 254);
  openAnswered = true;
}

int mm_In_Device::FinishOpen() {
  if (isOpen == 1) return 1;
  if (constructionFailed || !openAnswered) return 0;
  openAnswered = false;
  if (lastResult != 0) {
    ShowErrorText(openErrorText);
    return 0;
  }
  isOpen = 1;
  RearmStreamLoss();
  return 1;
}

int mm_In_Device::Start() {
  if (constructionFailed) return 0;
  for (int i = 0; i < blockCount; ++i) {
    waveInPrepareHeader(waveIn, &blocks[i].waveHeader, sizeof(WAVEHDR));
    waveInAddBuffer(waveIn, &blocks[i].waveHeader, sizeof(WAVEHDR));
  }
  lastResult = waveInStart(waveIn);
  if (lastResult != 0) {
    ReportError(lastResult);
    return 0;
  }
  ResumeThread(worker.threadHandle);
  workerRunning = true;
  return 1;
}

int mm_In_Device::Stop() {
  if (isOpen == 0) return 0;
  // Only a worker that a Start resumed is suspended: after a refused Start
  // the count stays as it was, so the next Start runs it again.
  if (workerRunning) {
    SuspendThread(worker.threadHandle);
    workerRunning = false;
  }
  lastResult = waveInStop(waveIn);
  if (lastResult != 0) return 0;
  lastResult = waveInReset(waveIn);
  return lastResult == 0 ? 1 : 0;
}

int mm_In_Device::Close() {
  if (isOpen == 1) {
    lastResult = waveInClose(waveIn);
    if (lastResult != 0) return 0;
  }
  isOpen = 0;
  return 1;
}

int mm_In_Device::AttachOutput(mm_Out_Device* output) {
  playbackDevice = output;
  return 1;
}
