// mm_Device: the abstract base of the two wave devices (mm_In_Device records,
// mm_Out_Device plays). It fixes the stream format (PCM, 44100 frames per
// second, 16 bits, 2 channels interleaved left first), keeps both wave
// handles, the owner window and the block size, and owns the device's worker.
//
// Threads: construction, destruction and the device operations run on the
// user-interface thread; OnThreadStart, MessagePump and what they call run on
// the worker. The base holds no lock: halting is done by suspending the worker
// at its safe point (kernel.h).
//
// Construction that could not get all of its memory (blocks, ring, float
// buffers) leaves the device existing but incomplete: ConstructionFailed()
// returns true, and such a device refuses Open (and, capture, Start) with 0,
// touching neither the sound card nor its worker and showing nothing more than
// the box of its constructor. It can always be deleted.
#pragma once

#include "audio/worker_thread.h"
#include "platform/kernel/kernel.h"
#include "platform/wave/wave.h"
#include "platform/win_types.h"

// Thread message that ends a worker's pump.
constexpr UINT WM_DEVICE_QUIT = WM_USER + 5;  // 1029

class mm_Device {
 public:
  virtual ~mm_Device();

  mm_Device(const mm_Device&) = delete;
  mm_Device& operator=(const mm_Device&) = delete;

  // Runs on the worker before its pump.
  virtual void OnThreadStart() = 0;
  // The worker's message loop; returns when the pump ends.
  virtual int MessagePump() = 0;
  // Shows the sound system's text for `result` in a box; the box's result.
  virtual int ReportError(MMRESULT result) = 0;

  // Fills waveFormat from sampleRate, bitsPerSample, channelCount. Returns 1.
  int BuildFormat();
  // Posts WM_DEVICE_QUIT to the worker. Returns 1.
  int QuitThread();
  // The block size the device was built for. Any thread.
  int BlockSamplesOf() const;
  // True when the constructor could not get all the memory it needs (it has
  // shown its "Error creating MM object class ..." box). The engine asks this
  // to leave such a device closed; Open/Start refuse it anyway.
  bool ConstructionFailed() const;

  DWORD sampleRate;
  WORD bitsPerSample;
  WORD channelCount;
  MMRESULT lastResult;  // last open/start/stop/reset/close result
  int isOpen;           // 1 while a sound-card handle is open
  HANDLE eventHandle;   // capture device only ("InEvent")
  HWND ownerWindow;     // the main window; the playback device writes its labels
  WAVEFORMATEX waveFormat;
  HWAVEIN waveIn;       // capture device only; set by its Open
  HWAVEOUT waveOut;     // playback device only; set by its Open
  int blockSamples;     // set once at construction
  WorkerThread worker;

 protected:
  // Stream format, suspended worker at the highest priority.
  mm_Device();

  // Set by the derived constructor when it ends early for lack of memory.
  bool constructionFailed = false;
  // Between OpenSoundCard and FinishOpen (the derived devices): the sound
  // card was asked (its answer is lastResult), and a refusal's text as the
  // opening thread saw it. Written by the thread that opens, read by the
  // user-interface thread after it has waited for that thread.
  bool openAnswered = false;
  char openErrorText[256] = {};

  // The pump pattern of both devices, on the worker: the open and close
  // notifications are taken and ignored, `dataMessage` goes to
  // onData(WAVEHDR*, handle the notice came from), `lostMessage` goes to onLost(handle),
  // WM_DEVICE_QUIT ends the pump (1), WM_QUIT or an error result of
  // GetMessageA ends it too (0; an error fills no message, so none is handled
  // again), and anything else is translated and dispatched.
  template <typename OnData, typename OnLost>
  int PumpMessages(UINT openMessage, UINT closeMessage, UINT dataMessage, UINT lostMessage,
                   OnData onData, OnLost onLost) {
    MSG message;
    for (;;) {
      const BOOL got = GetMessageA(&message, nullptr, 0, 0);
      if (got == 0 || got == -1) return 0;
      if (message.message == openMessage || message.message == closeMessage) continue;
      if (message.message == dataMessage) {
        onData(reinterpret_cast<WAVEHDR*>(message.lParam), reinterpret_cast<const void*>(message.wParam));
      } else if (message.message == lostMessage) {
        onLost(reinterpret_cast<const void*>(message.wParam));
      } else if (message.message == WM_DEVICE_QUIT) {
        return 1;
      } else {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
  }
};
