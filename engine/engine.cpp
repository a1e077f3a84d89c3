#include "engine/engine.h"

#include <new>
#include <system_error>
#include <thread>

#include "audio/mm_in_device.h"
#include "audio/mm_out_device.h"
#include "platform/kernel/fault_injection.h"
#include "platform/window/responsive_wait.h"
#include "platform/window/window.h"

int EngineStopped = 1;

namespace {

mm_In_Device* CaptureDevice = nullptr;
mm_Out_Device* PlaybackDevice = nullptr;
int RequestedBlockSamples = StartBlockSamples;
// True while StartEngine runs: it waits for the opens with the window system
// running, so nothing may start it again meanwhile.
bool Starting = false;

constexpr LPCSTR InternalErrorCaption = "Marnivo: Internal Error";

// Storage for a device object could not be had: the user is told, as the
// devices themselves tell of blocks they could not allocate.
void ReportNoStorage(LPCSTR text) { MessageBoxA(nullptr, text, InternalErrorCaption, MB_ICONERROR); }

template <class Device>
Device* NewDevice(HWND window, int blockSamples) {
  if (platform::AllocationFails(platform::FaultPoint::Heap)) return nullptr;
  return new (std::nothrow) Device(window, blockSamples);
}

// Capture device first, always: its worker hands blocks to the playback device.
void DeletePair() {
  delete CaptureDevice;
  CaptureDevice = nullptr;
  delete PlaybackDevice;
  PlaybackDevice = nullptr;
}

}  // namespace

int BuildEngine(HWND window, int blockSamples) {
  DeletePair();
  RequestedBlockSamples = blockSamples;

  mm_In_Device* capture = NewDevice<mm_In_Device>(window, blockSamples);
  if (capture == nullptr) {
    ReportNoStorage("Error creating MM object class mm_In_Device : not enough memory");
    return 1;
  }
  if (capture->ConstructionFailed()) {  // it has shown its own box
    delete capture;
    return 1;
  }
  mm_Out_Device* playback = NewDevice<mm_Out_Device>(window, blockSamples);
  if (playback == nullptr) {
    ReportNoStorage("Error creating MM object class mm_Out_Device : not enough memory");
    delete capture;
    return 1;
  }
  if (playback->ConstructionFailed()) {
    delete capture;
    delete playback;
    return 1;
  }
  capture->AttachOutput(playback);
  CaptureDevice = capture;
  PlaybackDevice = playback;
  return 1;
}

void StartEngine() {
  if (CaptureDevice == nullptr || PlaybackDevice == nullptr || Starting) return;
  Starting = true;
  mm_Out_Device* playback = PlaybackDevice;
  mm_In_Device* capture = CaptureDevice;
  // Both opens wait for the server at the same time, on threads of their own,
  // so a server that does not answer costs one wait, not two; the window
  // meanwhile paints and answers the window manager, and user input waits.
  platform::RunWhileWindowsRespond([playback, capture] {
    std::thread captureOpen;
    try {
      captureOpen = std::thread([capture] { capture->OpenSoundCard(); });
    } catch (const std::system_error&) {
      // No thread to be had: the capture opens after the playback, as before.
    }
    playback->OpenSoundCard();
    if (captureOpen.joinable()) {
      captureOpen.join();
    } else {
      capture->OpenSoundCard();
    }
  });
  // The boxes come as the opens one after the other would show them.
  playback->FinishOpen();
  capture->FinishOpen();
  capture->Start();
  Starting = false;
}

void StopEngine() {
  if (CaptureDevice == nullptr || PlaybackDevice == nullptr) return;
  CaptureDevice->Stop();
  CaptureDevice->Close();
  PlaybackDevice->Close();
}

void DestroyEngine() { DeletePair(); }

mm_In_Device* EngineCaptureDevice() { return CaptureDevice; }
mm_Out_Device* EnginePlaybackDevice() { return PlaybackDevice; }
int EngineRequestedBlockSamples() { return RequestedBlockSamples; }

int EngineHasDevices() { return PlaybackDevice != nullptr ? 1 : 0; }

void SetEnginePreampFactor(float factor) {
  if (PlaybackDevice != nullptr) PlaybackDevice->preampFactor = factor;
}

int EngineEqualizerEnabled() { return PlaybackDevice != nullptr ? PlaybackDevice->equalizerEnabled.load() : 1; }
void SetEngineEqualizerEnabled(int enabled) {
  if (PlaybackDevice != nullptr) PlaybackDevice->equalizerEnabled = enabled;
}

int EngineBufferLinkage() { return PlaybackDevice != nullptr ? PlaybackDevice->bufferLinkage.load() : 0; }
void SetEngineBufferLinkage(int linked) {
  if (PlaybackDevice != nullptr) PlaybackDevice->bufferLinkage = linked;
}

int EngineSpecialEffect() { return PlaybackDevice != nullptr ? PlaybackDevice->specialEffect.load() : 0; }
void SetEngineSpecialEffect(int on) {
  if (PlaybackDevice != nullptr) PlaybackDevice->specialEffect = on;
}

int EngineBlockSamples() {
  return CaptureDevice != nullptr ? CaptureDevice->BlockSamplesOf() : RequestedBlockSamples;
}
