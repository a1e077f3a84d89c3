// Pieces shared by the capture and the playback side of the wave layer: the
// registry that turns handles into devices, the checks of the open arguments
// and of header calls, and the posting of notifications.
//
// Handles are numbers of the kernel's handle table and never reused, so an
// unknown, closed or wrong-direction handle is only looked up, never
// dereferenced.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/kernel/handle_registry.h"

#include "platform/wave/sound_system.h"
#include "platform/wave/wave.h"
#include "platform/wave/wave_error_text.h"

namespace platform {

// The open handles of one direction, in the kernel's handle table (one counter
// for every kind, so a capture handle is never a playback handle's number).
template <typename Device>
class HandleRegistry {
 public:
  // A new handle value, never handed out before.
  std::uintptr_t NewHandle() { return NewHandleNumber(); }
  // Makes a handle from NewHandle open, for its device.
  void Add(std::uintptr_t handle, std::shared_ptr<Device> device) {
    EnterHandle(handle, HandleKind<Device>(), std::move(device));
  }
  // The device of an open handle of this direction, or null. A short lock, no
  // allocation.
  std::shared_ptr<Device> Find(const void* handle) { return FindHandle<Device>(handle); }
  // Removes an open handle and returns its device, or null.
  std::shared_ptr<Device> Remove(const void* handle) { return RemoveHandle<Device>(handle); }
};

// The backend stream of an open handle. Attach sets it once, before the handle
// is registered; Detach takes it away at close, after which calls find none.
// The lock is held across each call into the stream, so a close waits for a
// call in progress; the stream's calls are short and never wait for our
// threads.
template <typename Stream>
class StreamSlot {
 public:
  void Attach(std::unique_ptr<Stream> stream) { stream_ = std::move(stream); }
  std::unique_ptr<Stream> Detach() {
    std::lock_guard lock(mutex_);
    return std::move(stream_);
  }
  // Runs call(stream) unless the stream was taken away; then a call with a
  // SoundResult gives MMSYSERR_INVALHANDLE and a void call does nothing.
  template <typename Call>
  auto WithStream(Call call) -> decltype(call(std::declval<Stream&>())) {
    using Result = decltype(call(std::declval<Stream&>()));
    std::lock_guard lock(mutex_);
    if (!stream_) {
      if constexpr (std::is_void_v<Result>) {
        return;
      } else {
        return Result{MMSYSERR_INVALHANDLE, {}};
      }
    }
    return call(*stream_);
  }

 private:
  std::mutex mutex_;  // guards stream_ (held across calls into it)
  std::unique_ptr<Stream> stream_;
};

// Checks deviceId, format and flags of an open; MMSYSERR_NOERROR when good.
// Takes 16-bit PCM, one or two channels, consistent block alignment and rate.
MMRESULT CheckOpenArguments(UINT deviceId, const WAVEFORMATEX* format, DWORD flags);
// Checks a header call's pointer and size.
MMRESULT CheckHeader(const WAVEHDR* header, UINT headerSize);
// Prepares (prepared = true) or unprepares a header for a handle that
// `handleOpen` says is open: only the WHDR_PREPARED flag changes, and a header
// still queued is refused. A header prepared on an earlier handle may be
// unprepared on a new one, which the playback device relies on after Close.
MMRESULT MarkPrepared(bool handleOpen, WAVEHDR* header, UINT headerSize, bool prepared);
// Posts a notification to the callback thread of an open (0: none).
void PostNotification(DWORD threadId, UINT message, const void* handle, const WAVEHDR* header);

// The open of either direction: checks the arguments, asks the current sound
// system for a stream (`open` calls its OpenCapture or OpenPlayback), and only
// once it has one makes the handle open and posts `openMessage`.
template <typename Device, typename Handle, typename Stream, typename OpenStream>
MMRESULT OpenWaveDevice(HandleRegistry<Device>& devices, Handle* handle, UINT deviceId,
                        const WAVEFORMATEX* format, DWORD_PTR callback, DWORD flags,
                        UINT openMessage, OpenStream open) {
  if (handle == nullptr) return RecordResult(MMSYSERR_INVALPARAM);
  if (MMRESULT r = CheckOpenArguments(deviceId, format, flags); r != MMSYSERR_NOERROR) return r;
  const DWORD thread = (flags & CALLBACK_THREAD) != 0 ? static_cast<DWORD>(callback) : 0;
  std::shared_ptr<SoundSystem> system = CurrentSoundSystem();
  const std::uintptr_t number = devices.NewHandle();
  auto* value = reinterpret_cast<Handle>(number);
  auto device = std::make_shared<Device>(system, value, thread);
  std::unique_ptr<Stream> stream;
  SoundResult opened = open(*system, *format, device.get(), &stream);
  if (!opened.ok() || !stream) {
    return RecordResult(opened.ok() ? MMSYSERR_ERROR : opened.code, opened.reason);
  }
  device->Attach(std::move(stream));
  devices.Add(number, device);
  *handle = value;
  PostNotification(thread, openMessage, value, nullptr);
  return MMSYSERR_NOERROR;
}

}  // namespace platform
