#include "platform/wave/wave_error_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

const char* StandardText(MMRESULT code) {
  switch (code) {
    case MMSYSERR_NOERROR: return "No error.";
    case MMSYSERR_ERROR: return "The sound system reported an unspecified error.";
    case MMSYSERR_BADDEVICEID: return "The sound device does not exist.";
    case MMSYSERR_NOTENABLED: return "The sound device is not enabled.";
    case MMSYSERR_ALLOCATED: return "The sound device is already in use.";
    case MMSYSERR_INVALHANDLE: return "The sound device handle is not open.";
    case MMSYSERR_NODRIVER: return "No sound server is available.";
    case MMSYSERR_NOMEM: return "Not enough memory for the sound device.";
    case MMSYSERR_NOTSUPPORTED: return "The sound device does not support this operation.";
    case MMSYSERR_BADERRNUM: return "The error number is not known.";
    case MMSYSERR_INVALFLAG: return "An invalid flag was passed to the sound device.";
    case MMSYSERR_INVALPARAM: return "An invalid parameter was passed to the sound device.";
    case WAVERR_BADFORMAT: return "The sound device cannot use this wave format.";
    case WAVERR_STILLPLAYING: return "The buffer is still in the sound device's queue.";
    case WAVERR_UNPREPARED: return "The buffer has not been prepared.";
    default: return nullptr;
  }
}

constexpr std::size_t kCodes = 64;
constexpr std::size_t kReasonSize = MAXERRORLENGTH;

// Latest reason per code; an empty string means none.
struct Reasons {
  std::mutex mutex;  // guards text
  std::array<std::array<char, kReasonSize>, kCodes> text{};
};

Reasons& TheReasons() {
  static Reasons reasons;
  return reasons;
}

// The last error recorded on this thread and its reason (empty: none).
struct ThreadLastError {
  MMRESULT code = MMSYSERR_NOERROR;
  std::array<char, kReasonSize> text{};
};
thread_local ThreadLastError LastOfThread;

MMRESULT CopyText(const char* source, LPSTR text, UINT textSize) {
  const std::size_t n = std::min<std::size_t>(std::strlen(source), textSize - 1);
  std::memcpy(text, source, n);
  text[n] = '\0';
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT RecordResult(MMRESULT code, std::string_view reason) {
  if (code == MMSYSERR_NOERROR || code >= kCodes) return code;
  Reasons& reasons = TheReasons();
  std::lock_guard lock(reasons.mutex);
  auto& slot = reasons.text[code];
  const std::size_t n = std::min(reason.size(), kReasonSize - 1);
  if (n > 0) std::memcpy(slot.data(), reason.data(), n);  // an empty view may hold null
  slot[n] = '\0';
  LastOfThread.code = code;
  LastOfThread.text = slot;
  return code;
}

MMRESULT CopyErrorText(MMRESULT code, LPSTR text, UINT textSize) {
  if (text == nullptr || textSize == 0) return MMSYSERR_INVALPARAM;
  const char* standard = StandardText(code);
  if (standard == nullptr) {
    text[0] = '\0';
    return MMSYSERR_BADERRNUM;
  }
  std::array<char, kReasonSize> chosen{};
  {
    Reasons& reasons = TheReasons();
    std::lock_guard lock(reasons.mutex);
    chosen = reasons.text[code];
  }
  return CopyText(chosen[0] != '\0' ? chosen.data() : standard, text, textSize);
}

MMRESULT CopyThreadErrorText(MMRESULT code, LPSTR text, UINT textSize) {
  if (code == MMSYSERR_NOERROR || code != LastOfThread.code) return CopyErrorText(code, text, textSize);
  if (text == nullptr || textSize == 0) return MMSYSERR_INVALPARAM;
  const char* standard = StandardText(code);
  if (standard == nullptr) {
    text[0] = '\0';
    return MMSYSERR_BADERRNUM;
  }
  return CopyText(LastOfThread.text[0] != '\0' ? LastOfThread.text.data() : standard, text, textSize);
}

}  // namespace platform
