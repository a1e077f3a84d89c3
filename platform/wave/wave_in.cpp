// waveIn*: capture over the current SoundSystem. The device keeps the queue
// of added headers and fills them, in order, from what its capture stream
// delivers; full headers go back with MM_WIM_DATA.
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

class WaveInDevice : public CaptureTarget, public StreamSlot<CaptureStream> {
 public:
  WaveInDevice(std::shared_ptr<SoundSystem> system, const void* handle, DWORD callbackThread)
      : system_(std::move(system)), handle_(handle), callbackThread_(callbackThread) {}

  DWORD callbackThread() const { return callbackThread_; }

  MMRESULT Add(WAVEHDR* header) {
    if ((LoadFlags(header) & WHDR_PREPARED) == 0) return RecordResult(WAVERR_UNPREPARED);
    if (header->lpData == nullptr || header->dwBufferLength == 0) {
      return RecordResult(MMSYSERR_INVALPARAM);
    }
    std::lock_guard lock(mutex_);
    // Setting WHDR_INQUEUE is the claim: a header queued anywhere is refused.
    if ((SetFlags(header, WHDR_INQUEUE) & WHDR_INQUEUE) != 0) return RecordResult(WAVERR_STILLPLAYING);
    ClearFlags(header, WHDR_DONE);
    header->dwBytesRecorded = 0;
    queue_.push(header);
    return MMSYSERR_NOERROR;
  }

  void SetRunning(bool running) {
    std::lock_guard lock(mutex_);
    running_ = running;
  }

  // Halts recording; returns the header being filled if it holds anything.
  void Stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    if (!queue_.empty() && queue_.front()->dwBytesRecorded > 0) ReturnFront();
  }

  // Halts recording and returns every queued header.
  void ReturnAll() {
    std::lock_guard lock(mutex_);
    running_ = false;
    while (!queue_.empty()) ReturnFront();
  }

  // The server's thread: the reason is kept and the callback thread told.
  void Lost(const char* reason) override {
    RecordStreamLoss(reason);
    PostNotification(callbackThread_, MM_WIM_LOST, handle_, nullptr);
  }

  void Deliver(const void* data, std::size_t bytes) override {
    const auto* source = static_cast<const char*>(data);
    std::lock_guard lock(mutex_);
    if (!running_) return;
    while (bytes > 0 && !queue_.empty()) {
      WAVEHDR* header = queue_.front();
      const std::size_t room = header->dwBufferLength - header->dwBytesRecorded;
      const std::size_t n = bytes < room ? bytes : room;
      std::memcpy(header->lpData + header->dwBytesRecorded, source, n);
      header->dwBytesRecorded += static_cast<DWORD>(n);
      source += n;
      bytes -= n;
      if (header->dwBytesRecorded == header->dwBufferLength) ReturnFront();
    }
    if (bytes > 0) CountCaptureBytesLost(bytes);  // recorded sound no header could take
  }

 private:
  // mutex_ held. After the post the header is the caller's again.
  void ReturnFront() {
    WAVEHDR* header = queue_.pop();
    SetFlags(header, WHDR_DONE);
    ClearFlags(header, WHDR_INQUEUE);
    system_->HeaderReturned(MM_WIM_DATA, handle_, header);
    PostNotification(callbackThread_, MM_WIM_DATA, handle_, header);
  }

  const std::shared_ptr<SoundSystem> system_;
  const void* const handle_;
  const DWORD callbackThread_;
  std::mutex mutex_;                        // guards queue_ and running_
  HeaderQueue queue_;
  bool running_ = false;
};

HandleRegistry<WaveInDevice>& Devices() {
  static HandleRegistry<WaveInDevice> registry;
  return registry;
}

}  // namespace
}  // namespace platform

using platform::Devices;
using platform::RecordResult;

MMRESULT waveInOpen(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX* format,
                    DWORD_PTR callback, DWORD_PTR /*instance*/, DWORD flags) {
  return platform::OpenWaveDevice<platform::WaveInDevice, HWAVEIN, platform::CaptureStream>(
      Devices(), handle, deviceId, format, callback, flags, MM_WIM_OPEN,
      [](platform::SoundSystem& system, const WAVEFORMATEX& f, platform::WaveInDevice* device,
         std::unique_ptr<platform::CaptureStream>* stream) { return system.OpenCapture(f, device, stream); });
}

MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header, UINT headerSize) {
  return platform::MarkPrepared(Devices().Find(handle) != nullptr, header, headerSize, true);
}

MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header, UINT headerSize) {
  return platform::MarkPrepared(Devices().Find(handle) != nullptr, header, headerSize, false);
}

MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, UINT headerSize) {
  auto device = Devices().Find(handle);
  if (!device) return RecordResult(MMSYSERR_INVALHANDLE);
  if (MMRESULT r = platform::CheckHeader(header, headerSize); r != MMSYSERR_NOERROR) return r;
  return device->Add(header);
}

MMRESULT waveInStart(HWAVEIN handle) {
  auto device = Devices().Find(handle);
  if (!device) return RecordResult(MMSYSERR_INVALHANDLE);
  device->SetRunning(true);
  platform::SoundResult started = device->WithStream([](auto& s) { return s.Start(); });
  if (!started.ok()) {
    device->SetRunning(false);
    return RecordResult(started.code, started.reason);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN handle) {
  auto device = Devices().Find(handle);
  if (!device) return RecordResult(MMSYSERR_INVALHANDLE);
  device->Stop();
  platform::SoundResult stopped = device->WithStream([](auto& s) { return s.Stop(); });
  return stopped.ok() ? MMSYSERR_NOERROR : RecordResult(stopped.code, stopped.reason);
}

MMRESULT waveInReset(HWAVEIN handle) {
  auto device = Devices().Find(handle);
  if (!device) return RecordResult(MMSYSERR_INVALHANDLE);
  device->ReturnAll();
  // The headers are back whatever the server says; a dead stream is not a failure here.
  device->WithStream([](auto& s) { return s.Stop(); });
  return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN handle) {
  auto device = Devices().Remove(handle);
  if (!device) return RecordResult(MMSYSERR_INVALHANDLE);
  device->ReturnAll();
  // Closing the stream waits for its callbacks to end; no lock of ours is held.
  device->Detach().reset();
  device->ReturnAll();
  platform::PostNotification(device->callbackThread(), MM_WIM_CLOSE, handle, nullptr);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInGetErrorTextA(MMRESULT result, LPSTR text, UINT textSize) {
  return platform::CopyErrorText(result, text, textSize);
}
