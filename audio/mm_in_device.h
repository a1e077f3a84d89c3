// mm_In_Device: the capture device. Two capture blocks circulate between the
// sound system and the device's worker: the sound system fills a block and
// returns it with MM_WIM_DATA; the worker hands the whole block to the
// playback device (SubmitBlock, which equalizes and queues it) and gives the
// same header straight back to the sound system. All signal processing of the
// program therefore runs on this device's worker.
//
// Threads: construction, Open, Start, Stop, Close, AttachOutput and
// destruction on the user-interface thread; MessagePump (and through it
// SubmitBlock and TransformBlock) on the worker, at the highest priority.
// playbackDevice is set before the worker first runs and never changes. Start
// resumes the worker, Stop suspends it at its safe point wherever it stands.
//
// The event named "InEvent" exists exactly as long as the device (created by
// the constructor, closed by the destructor); nothing waits on it.
//
// After a failed construction (ConstructionFailed()): Open and Start return 0
// without touching the sound card or the worker, and without a box of their
// own; so no block without memory is ever queued.
#pragma once

#include "audio/audio_header.h"
#include "audio/mm_device.h"

class mm_Out_Device;

class mm_In_Device : public mm_Device {
 public:
  // Owner window and BlockSamples. On a failed allocation:
  // "Error creating MM object class mm_In_Device" / "Marnivo: Internal Error",
  // after the block's own memory box.
  mm_In_Device(HWND owner, int blockSamples);
  // Stop, Close, end the worker, close the event, release the blocks.
  ~mm_In_Device() override;

  void OnThreadStart() override;
  // MM_WIM_OPEN/CLOSE ignored; MM_WIM_DATA: SubmitBlock with the whole block,
  // then the header back to the capture queue (a notice of an earlier open,
  // or of a header queued again since, is skipped); MM_WIM_LOST of the open
  // handle: the lost-stream box (stream_loss_box.h); WM_DEVICE_QUIT returns
  // 1; WM_QUIT returns 0.
  int MessagePump() override;
  // "Marnivo: Multimedia IN System Error" box with the sound system's text.
  int ReportError(MMRESULT result) override;

  // Opens the default input; 1 at once when already open. The error box and
  // 0 when refused. The same as OpenSoundCard, then FinishOpen.
  int Open();
  // The two halves of Open, for a caller that opens both devices at once
  // (the engine's START). OpenSoundCard asks the sound card only (waveInOpen,
  // unless open already or incompletely built): no box, no worker touched;
  // it may wait for the sound server, and runs on any one thread while the
  // user-interface thread leaves this device alone. FinishOpen, on the
  // user-interface thread once OpenSoundCard has returned, does the rest:
  // the error box (with the text the open was refused with) and 0, or 1.
  void OpenSoundCard();
  int FinishOpen();
  // Prepares and queues both blocks, starts recording, resumes the worker. The
  // error box and 0 when the start is refused (the worker stays suspended).
  // Does not test isOpen. After a Close and Open the notices of the blocks
  // returned at the last Stop are dropped: a restart plays only what it records.
  int Start();
  // Closed: 0, nothing done. Else suspends the worker (when a Start resumed
  // it), stops and resets the input (both blocks come back as MM_WIM_DATA,
  // waiting in the queue).
  int Stop();
  // Closes the input; 0 (silently, still open) when refused.
  int Close();
  // The playback device that receives every block. Returns 1.
  int AttachOutput(mm_Out_Device* output);

  mm_Out_Device* playbackDevice = nullptr;  // not owned
  int blockCount = 2;
  AudioHeader* blocks = nullptr;            // blockCount blocks, owned (array form)
  bool workerRunning = false;               // resumed by Start, not yet suspended by Stop

 private:
  // The "Marnivo: Multimedia IN System Error" box with `text`.
  int ShowErrorText(LPCSTR text);
};
