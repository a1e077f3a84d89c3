#include "audio/mm_device.h"

#include "platform/kernel/kernel.h"

mm_Device::mm_Device()
    : sampleRate(44100),
      bitsPerSample(16),
      channelCount(2),
      lastResult(0),
      isOpen(0),
      eventHandle(nullptr),
      ownerWindow(nullptr),
      waveFormat{},
      waveIn(nullptr),
      waveOut(nullptr),
      blockSamples(0),
      worker(this) {
  BuildFormat();
  SetThreadPriority(worker.threadHandle, THREAD_PRIORITY_HIGHEST);
}

mm_Device::~mm_Device() = default;

int mm_Device::BuildFormat() {
  waveFormat.wFormatTag = WAVE_FORMAT_PCM;
  waveFormat.nChannels = channelCount;
  waveFormat.nSamplesPerSec = sampleRate;
  waveFormat.nAvgBytesPerSec = channelCount * bitsPerSample * sampleRate / 8;
  waveFormat.nBlockAlign = static_cast<WORD>(channelCount * bitsPerSample / 8);
  waveFormat.wBitsPerSample = bitsPerSample;
  waveFormat.cbSize = 0;
  return 1;
}

int mm_Device::QuitThread() { return worker.Post(WM_DEVICE_QUIT); }

int mm_Device::BlockSamplesOf() const { return blockSamples; }

bool mm_Device::ConstructionFailed() const { return constructionFailed; }
