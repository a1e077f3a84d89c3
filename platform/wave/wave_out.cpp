// waveOut*: playback over the current SoundSystem. The device keeps the
// queue of written headers; its playback stream takes their samples in order,
// and each header whose samples have all been taken goes back with
// MM_WOM_DONE.
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/wave/header_flags.h"
#include "platform/wave/header_queue.h"
#include "platform/wave/sound_system.h"
#include "platform/wave/stream_loss.h"
#include "platform/wave/wave_counters.h"
#include "platform/wave/wave_device_common.h"
#include "platform/wave/wave_error_text.h"

namespace platform {
namespace {

class WaveOutDevice : public PlaybackSource, public StreamSlot<PlaybackStream> {
 public:
  WaveOutDevice(std::shared_ptr<SoundSystem> system, const void* handle, DWORD callbackThread)
      : system_(std::move(system)), handle_(handle), callbackThread_(callbackThread) {}

  DWORD callbackThread() const { return callbackThread_; }

  MMRESULT Write(WAVEHDR* header) {
    if ((LoadFlags(header) & WHDR_PREPARED) == 0) return RecordResult(WAVERR_UNPREPARED);
    if (header->lpData == nullptr && header->dwBufferLength != 0) return RecordResult(MMSYSERR_INVALPARAM);
    std::lock_guard lock(mutex_);
    // Setting WHDR_INQUEUE is the claim: a header queued anywhere is refused.
    if ((SetFlags(header, WHDR_INQUEUE) & WHDR_INQUEUE) != 0) return RecordResult(WAVERR_STILLPLAYING);
    ClearFlags(header, WHDR_DONE | WHDR_DROPPED);
    queue_.push(header);
    pending_ += header->dwBufferLength;
    blockBytes_ = header->dwBufferLength;
    return MMSYSERR_NOERROR;
  }

  // Returns every queued header, unplayed or partly played.
  void ReturnAll() {
    std::lock_guard lock(mutex_);
    while (!queue_.empty()) ReturnFront();
  }

  std::size_t Take(void* destination, std::size_t bytes) override {
    auto* out = static_cast<char*>(destination);
    std::size_t copied = 0;
    std::lock_guard lock(mutex_);
    while (!queue_.empty()) {
      WAVEHDR* header = queue_.front();
      const std::size_t left = header->dwBufferLength - offset_;
      const std::size_t n = bytes - copied < left ? bytes - copied : left;
      if (n > 0) std::memcpy(out + copied, header->lpData + offset_, n);
      copied += n;
      offset_ += n;
      pending_ -= n;
      if (offset_ < header->dwBufferLength) break;
      ReturnFront();
    }
    return copied;
  }

  std::size_t Pending() override {
    std::lock_guard lock(mutex_);
    return pending_;
  }

  std::size_t BlockBytes() override {
    std::lock_guard lock(mutex_);
    return blockBytes_;
  }

  // The server's thread: the reason is kept and the callback thread told.
  void Lost(const char* reason) override {
    RecordStreamLoss(reason);
    PostNotification(callbackThread_, MM_WOM_LOST, handle_, nullptr);
  }

  std::size_t Skip(std::size_t bytes) override {
    std::lock_guard lock(mutex_);
    std::size_t skipped = 0;
    while (skipped < bytes && !queue_.empty()) {
      WAVEHDR* header = queue_.front();
      const std::size_t left = header->dwBufferLength - offset_;
      const bool first = (SetFlags(header, WHDR_DROPPED) & WHDR_DROPPED) == 0;
      if (bytes - skipped < left) {
        CountPlaybackDropped(first, bytes - skipped);
        offset_ += bytes - skipped;
        pending_ -= bytes - skipped;
        skipped = bytes;
        break;
      }
      CountPlaybackDropped(first, left);
      skipped += left;
      ReturnFront();
    }
    return skipped;
  }

 private:
  // mutex_ held. After the post the header is the caller's again.
  void ReturnFront() {
    WAVEHDR* header = queue_.pop();
    pending_ -= header->dwBufferLength - offset_;
    offset_ = 0;
    SetFlags(header, WHDR_DONE);
    ClearFlags(header, WHDR_INQUEUE);
    system_->HeaderReturned(MM_WOM_DONE, handle_, header);
    PostNotification(callbackThread_, MM_WOM_DONE, handle_, header);
  }

  const std::shared_ptr<SoundSystem> system_;
  const void* const handle_;
  const DWORD callbackThread_;
  std::mutex mutex_;                        // guards queue_, offset_, pending_, blockBytes_
  HeaderQueue queue_;
  std::size_t offset_ = 0;                  // bytes of the front header already taken
  std::size_t pending_ = 0;                 // bytes written and not yet taken
  std::size_t blockBytes_ = 0;              // length of the last header written
};

HandleRegistry<WaveOutDevice>& Devices() {
  static HandleRegistry<WaveOutDevice> registry;
  return registry;
}

}  // namespace
}  // namespace platform

using platform::Devices;
using platform::RecordResult;

MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format,
                     DWORD_PTR callback, DWORD_PTR /*instance*/, DWORD flags) {
  return platform::OpenWaveDevice<platform::WaveOutDevice, HWAVEOUT, platform::PlaybackStream>(
      Devices(), handle, deviceId, format, callback, flags, MM_WOM_OPEN,
      [](platform::SoundSystem& system, const WAVEFORMATEX& f, platform::WaveOutDevice* device,
         std::unique_ptr<platform::PlaybackStream>* stream) { return system.OpenPlayback(f, device, stream); });
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT headerSize) {
  return platform::MarkPrepared(Devices().Find(handle) != nullptr, header, headerSize, true);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT headerSize) {
  return platform::MarkPrepared(Devices().Find(handle) != nullptr, header, headerSize, false);
}

MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT headerSize) {
  auto device = Devices().Find(handle);
  if (!device) return RecordResult(MMSYSERR_INVALHANDLE);
  if (MMRESULT r = platform::CheckHeader(header, headerSize); r != MMSYSERR_NOERROR) return r;
  if (MMRESULT r = device->Write(header); r != MMSYSERR_NOERROR) return r;
  device->WithStream([](auto& s) { s.Written(); });
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
  auto device = Devices().Find(handle);
  if (!device) return RecordResult(MMSYSERR_INVALHANDLE);
  device->ReturnAll();
  device->WithStream([](auto& s) { s.Reset(); });
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  auto device = Devices().Remove(handle);
  if (!device) return RecordResult(MMSYSERR_INVALHANDLE);
  // Closing the stream waits for its callbacks to end; no lock of ours is held.
  device->Detach().reset();
  device->ReturnAll();
  platform::PostNotification(device->callbackThread(), MM_WOM_CLOSE, handle, nullptr);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetErrorTextA(MMRESULT result, LPSTR text, UINT textSize) {
  return platform::CopyErrorText(result, text, textSize);
}
