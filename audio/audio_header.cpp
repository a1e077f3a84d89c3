#include "audio/audio_header.h"

#include <atomic>

#include "platform/kernel/kernel.h"
#include "platform/window/window.h"

namespace {

constexpr const char* kMemoryCaption = "Marnivo: Memory Error";
constexpr const char* kHeaderCaption = "Marnivo: AudioHeader Error";

std::atomic_ref<DWORD> FlagsOf(const WAVEHDR& header) {
  return std::atomic_ref<DWORD>(const_cast<DWORD&>(header.dwFlags));
}

}  // namespace

AudioHeader::AudioHeader()
    : waveHeader{}, sampleCount(4096), memoryHandle(nullptr), isAllocated(0), sampleData(nullptr) {
  if (!SetupHeader()) {
    MessageBoxA(nullptr, "Prob Init", kHeaderCaption, MB_OK);
  }
}

AudioHeader::~AudioHeader() {
  if (!FreeMemory()) {
    MessageBoxA(nullptr, "Prob destroying ~", kHeaderCaption, MB_OK);
  }
}

int AudioHeader::AllocateMemory() {
  if (isAllocated == 1) {
    if (!FreeMemory()) return 0;
    return AllocateMemory();
  }
  memoryHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(sampleCount) * 2);
  if (memoryHandle == nullptr) {
    MessageBoxA(nullptr, "Problem ALLOC dynamic memory", kMemoryCaption, MB_ICONWARNING);
    return 0;
  }
  sampleData = static_cast<short*>(GlobalLock(memoryHandle));
  if (sampleData == nullptr) {
    // The object was never locked: give it back rather than leak it. The
    // handle keeps its (now stale) value, as after FreeMemory.
    GlobalFree(memoryHandle);
    MessageBoxA(nullptr, "Problem LOCK dynamic memory", kMemoryCaption, MB_ICONWARNING);
    return 0;
  }
  isAllocated = 1;
  return 1;
}

int AudioHeader::FreeMemory() {
  if (isAllocated == 0) return 1;
  if (GlobalUnlock(memoryHandle) != 0) return 0;
  if (GlobalFree(memoryHandle) != nullptr) return 0;
  isAllocated = 0;
  return 1;
}

int AudioHeader::SetupHeader() {
  if (!AllocateMemory()) return 0;
  waveHeader.lpData = reinterpret_cast<LPSTR>(sampleData);
  waveHeader.dwBufferLength = static_cast<DWORD>(sampleCount) * 2;
  waveHeader.dwUser = 0;
  FlagsOf(waveHeader).store(0, std::memory_order_release);
  waveHeader.dwLoops = 0;
  return 1;
}

int AudioHeader::Resize(int samples) {
  sampleCount = samples;
  return SetupHeader() ? 1 : 0;
}

int AudioHeader::IsPrepared() const {
  return static_cast<int>(FlagsOf(waveHeader).load(std::memory_order_acquire) & WHDR_PREPARED);
}
