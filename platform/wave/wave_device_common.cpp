#include "platform/wave/wave_device_common.h"

#include "platform/kernel/kernel.h"
#include "platform/wave/header_flags.h"
#include "platform/wave/wave_error_text.h"

namespace platform {

MMRESULT CheckOpenArguments(UINT deviceId, const WAVEFORMATEX* format, DWORD flags) {
  if (format == nullptr) return RecordResult(MMSYSERR_INVALPARAM);
  if (deviceId != WAVE_MAPPER && deviceId != 0) return RecordResult(MMSYSERR_BADDEVICEID);
  constexpr DWORD kCallbackTypeMask = 0x00070000;
  const DWORD callbackType = flags & kCallbackTypeMask;
  if ((callbackType != CALLBACK_THREAD && callbackType != CALLBACK_NULL) ||
      (flags & ~kCallbackTypeMask) != 0) {
    return RecordResult(MMSYSERR_INVALFLAG);
  }
  const bool good = format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 16 &&
                    (format->nChannels == 1 || format->nChannels == 2) &&
                    format->nBlockAlign == format->nChannels * 2 &&
                    format->nSamplesPerSec >= 8000 && format->nSamplesPerSec <= 192000 &&
                    format->nAvgBytesPerSec == format->nSamplesPerSec * format->nBlockAlign;
  return good ? MMSYSERR_NOERROR : RecordResult(WAVERR_BADFORMAT);
}

MMRESULT CheckHeader(const WAVEHDR* header, UINT headerSize) {
  if (header == nullptr || headerSize != sizeof(WAVEHDR)) return RecordResult(MMSYSERR_INVALPARAM);
  return MMSYSERR_NOERROR;
}

void PostNotification(DWORD threadId, UINT message, const void* handle, const WAVEHDR* header) {
  if (threadId == 0) return;
  PostThreadMessageA(threadId, message, reinterpret_cast<WPARAM>(handle),
                     reinterpret_cast<LPARAM>(header));
}

MMRESULT MarkPrepared(bool handleOpen, WAVEHDR* header, UINT headerSize, bool prepared) {
  if (!handleOpen) return RecordResult(MMSYSERR_INVALHANDLE);
  if (MMRESULT r = CheckHeader(header, headerSize); r != MMSYSERR_NOERROR) return r;
  if ((LoadFlags(header) & WHDR_INQUEUE) != 0) return RecordResult(WAVERR_STILLPLAYING);
  if (prepared) {
    SetFlags(header, WHDR_PREPARED);
  } else {
    ClearFlags(header, WHDR_PREPARED);
  }
  return MMSYSERR_NOERROR;
}

}  // namespace platform
