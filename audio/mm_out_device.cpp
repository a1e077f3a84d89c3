#include "audio/mm_out_device.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audio/stream_loss_box.h"
#include "dsp/fft.h"
#include "dsp/transform_block.h"
#include "platform/kernel/fault_injection.h"
#include "platform/kernel/kernel.h"
#include "platform/wave/header_flags.h"
#include "platform/wave/wave_error_text.h"
#include "platform/window/window.h"

namespace {

constexpr int kStatusLine = 1021;
constexpr int kFftTimeLabel = 1032;

void ReportConstructionError() {
  MessageBoxA(nullptr, "Error creating MM object class mm_Out_Device", "Marnivo: Internal Error",
              MB_ICONERROR);
}

}  // namespace

mm_Out_Device::mm_Out_Device(HWND owner, int samples) {
  ownerWindow = owner;
  blockSamples = samples;

  ring = platform::NewArray<AudioHeader>(ringSize);
  if (ring == nullptr) {
    constructionFailed = true;
    ReportConstructionError();
    return;
  }
  for (int i = 0; i < ringSize; ++i) {
    if (!ring[i].Resize(blockSamples)) {
      constructionFailed = true;
      ReportConstructionError();
      return;
    }
  }

  workBuffer = platform::NewArray<float>(blockSamples);
  scratchBuffer = workBuffer != nullptr ? platform::NewArray<float>(blockSamples) : nullptr;
  if (scratchBuffer == nullptr) {
    delete[] workBuffer;
    workBuffer = nullptr;
    constructionFailed = true;
    ReportConstructionError();
    return;
  }
  // The transform's tables are built here, so the block path never allocates.
  PrepareFft(blockSamples / 2);
}

mm_Out_Device::~mm_Out_Device() {
  Close();
  QuitThread();
  // The worker is halted here; end it before the slots it unprepares go away.
  worker.End();
  delete[] ring;
  delete[] scratchBuffer;
  delete[] workBuffer;
}

void mm_Out_Device::OnThreadStart() {}

int mm_Out_Device::MessagePump() {
  return PumpMessages(
      MM_WOM_OPEN, MM_WOM_CLOSE, MM_WOM_DONE, MM_WOM_LOST,
      [this](WAVEHDR* header, const void*) {
        // A block the sound system threw away unplayed is lost sound, told as
        // a lost slot is.
        if ((platform::LoadFlags(header) & WHDR_DROPPED) != 0) ReportLostSlot(SlotOf(header));
        waveOutUnprepareHeader(waveOut, header, sizeof(WAVEHDR));  // the slot is free again
      },
      [this](const void* handle) {
        if (handle == waveOut) ReportStreamLoss();  // the capture device's box
      });
}

int mm_Out_Device::ReportError(MMRESULT result) {
  char text[256] = {};
  waveOutGetErrorTextA(result, text, 254);
  return ShowErrorText(text);
}

int mm_Out_Device::ShowErrorText(LPCSTR text) {
  return MessageBoxA(nullptr, text, "Marnivo: Multimedia OUT System Error", MB_ICONWARNING);
}

int mm_Out_Device::Open() {
  OpenSoundCard();
  return FinishOpen();
}

void mm_Out_Device::OpenSoundCard() {
  if (isOpen == 1 || constructionFailed) return;
  lastResult = waveOutOpen(&waveOut, WAVE_MAPPER, &waveFormat, worker.threadId, 0, CALLBACK_THREAD);
  // Taken now: the capture open, on another thread, may record its own
  // reason for the same code before the box shows.
  if (lastResult != 0) platform::CopyThreadErrorText(lastResult, openErrorText, 254);
  openAnswered = true;
}

int mm_Out_Device::FinishOpen() {
  if (constructionFailed) return 0;
  if (isOpen == 0) {
    if (!openAnswered) return 0;
    openAnswered = false;
    if (lastResult != 0) {
      ShowErrorText(openErrorText);
      return 0;
    }
    isOpen = 1;
    RearmStreamLoss();
  }
  ResumeThread(worker.threadHandle);
  return 1;
}

int mm_Out_Device::Close() {
  if (isOpen == 1) {
    waveOutReset(waveOut);
    SuspendThread(worker.threadHandle);
    lastResult = waveOutClose(waveOut);
    if (lastResult != 0) return 0;
  }
  isOpen = 0;
  ringPosition = 0;
  return 1;
}

int mm_Out_Device::SlotOf(const WAVEHDR* header) const {
  for (int i = 0; ring != nullptr && i < ringSize; ++i) {
    if (&ring[i].waveHeader == header) return i;
  }
  return -1;
}

void mm_Out_Device::ReportLostSlot(int slot) {
  if (slot < 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "LOST SYNCHRO IN BUFFER N\xB0 : %d ", slot);
  SetDlgItemTextA(ownerWindow, kStatusLine, text);
}

int mm_Out_Device::SubmitBlock(const short* samples) {
  if (ring == nullptr) return 1;  // built without a ring: takes nothing
  AudioHeader& slot = ring[ringPosition];
  if (slot.IsPrepared() != 0) {
    ReportLostSlot(ringPosition);
  } else if (slot.isAllocated != 1 || slot.sampleCount != blockSamples) {
    // No memory for a whole block in this slot: nothing to transform or queue.
    MessageBoxA(nullptr, "Cannot copy to buffer, no memory allocated", "Marnivo: Memory Error",
                MB_ICONWARNING);
  } else if (workBuffer != nullptr && scratchBuffer != nullptr) {
    std::memcpy(slot.sampleData, samples, static_cast<std::size_t>(slot.sampleCount) * 2);
    const DWORD ms = TransformBlock(reinterpret_cast<short*>(slot.waveHeader.lpData), blockSamples,
                                    workBuffer, scratchBuffer, preampFactor, equalizerEnabled,
                                    bufferLinkage, specialEffect);
    // The label write is a cross-thread send; most blocks repeat the value.
    if (ms != shownFftTime) SetDlgItemInt(ownerWindow, kFftTimeLabel, ms, FALSE);
    shownFftTime = ms;
    waveOutPrepareHeader(waveOut, &slot.waveHeader, sizeof(WAVEHDR));
    waveOutWrite(waveOut, &slot.waveHeader, sizeof(WAVEHDR));
  }
  // (A device built without its float buffers takes no block at all.)
  ringPosition = ringPosition < ringSize - 1 ? ringPosition + 1 : 0;
  return 1;
}
