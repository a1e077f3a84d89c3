// mm_Out_Device: the playback device. It owns a ring of eight output blocks,
// the four processing settings and the two float buffers of the block
// transform. For every captured block SubmitBlock (on the capture worker)
// takes the next ring slot, equalizes the samples in it in place
// (TransformBlock) and queues it on the sound card; the device's own worker
// only unprepares the slots that the sound card has finished (MM_WOM_DONE).
//
// Threads:
//   construction, Open, Close, destruction  user-interface thread
//   the four settings                        written by the user-interface
//                                            thread, read by the capture worker
//                                            inside TransformBlock: each is a
//                                            SharedValue, read and written whole
//   SubmitBlock                              capture worker (or, in tests, the
//                                            user-interface thread while the
//                                            capture worker is not running)
//   MessagePump                              playback worker
// A slot's prepared flag (AudioHeader::IsPrepared) is the only hand-over
// between the two workers; there is no lock. ringPosition belongs to the
// thread that runs SubmitBlock; Close rewinds it only after the capture
// worker has been halted (the engine stops the capture device first).
//
// Real time: SubmitBlock allocates nothing (ring, float buffers and the FFT
// tables exist from construction; the lost-slot text uses a stack buffer).
// Its two label writes go to the user-interface thread and wait for it.
//
// After a failed construction (ConstructionFailed()): Open returns 0 without a
// box and leaves the worker suspended, so nothing is ever queued; SubmitBlock
// transforms nothing (no float buffers), and a slot without memory for a whole
// block shows "Cannot copy to buffer, no memory allocated" and is neither
// transformed, prepared nor written.
#pragma once

#include "audio/audio_header.h"
#include "audio/mm_device.h"
#include "dsp/shared_value.h"

class mm_Out_Device : public mm_Device {
 public:
  // Owner window (labels 1021 and 1032) and BlockSamples. On a failed
  // allocation: "Error creating MM object class mm_Out_Device" /
  // "Marnivo: Internal Error", after the slot's own memory box.
  mm_Out_Device(HWND owner, int blockSamples);
  // Close, end the worker, release ring and buffers.
  ~mm_Out_Device() override;

  void OnThreadStart() override;
  // MM_WOM_OPEN/CLOSE ignored; MM_WOM_DONE unprepares the slot, and for a
  // slot the sound system threw away unplayed (WHDR_DROPPED) first writes
  // "LOST SYNCHRO IN BUFFER N\xB0 : %d " with its number into label 1021, as
  // SubmitBlock does for a slot still held; MM_WOM_LOST of the open handle:
  // the lost-stream box (stream_loss_box.h); WM_DEVICE_QUIT returns 1;
  // WM_QUIT returns 0.
  int MessagePump() override;
  // "Marnivo: Multimedia OUT System Error" box with the sound system's text.
  int ReportError(MMRESULT result) override;

  // Opens the default output (if not open yet) and resumes the worker, also
  // when already open. 0 and the error box when the sound system refuses.
  // The same as OpenSoundCard, then FinishOpen.
  int Open();
  // The two halves of Open, as mm_In_Device's: OpenSoundCard asks the sound
  // card only (waveOutOpen unless open already or incompletely built; no
  // box, the worker left suspended), on any one thread while the
  // user-interface thread leaves this device alone; FinishOpen, on the
  // user-interface thread afterwards, shows the refusal's box and returns 0,
  // or resumes the worker and returns 1.
  void OpenSoundCard();
  int FinishOpen();
  // Resets the output, suspends the worker, closes the output, rewinds the
  // ring. 0 (silently, still open) when the close is refused.
  int Close();
  // Takes one captured block of blockSamples samples into the ring. A slot
  // still held by the sound card is lost: "LOST SYNCHRO IN BUFFER N\xB0 : %d "
  // in label 1021 of ownerWindow and the block is dropped. Otherwise copy,
  // TransformBlock, milliseconds into label 1032 (sent only when they
  // differ from this device's last), prepare and write. The ring
  // position advances either way. Returns 1.
  int SubmitBlock(const short* samples);

  // The ring slot of a header, -1 for none. Any thread.
  int SlotOf(const WAVEHDR* header) const;
  // The lost-slot text for `slot` in label 1021 (nothing for -1). Waits for
  // the user-interface thread; a stack buffer, no allocation.
  void ReportLostSlot(int slot);

  SharedFloat preampFactor{1.0f};
  SharedInt equalizerEnabled{1};
  SharedInt bufferLinkage{0};
  SharedInt specialEffect{0};
  float* workBuffer = nullptr;     // blockSamples floats, owned
  float* scratchBuffer = nullptr;  // blockSamples floats, owned
  int ringPosition = 0;            // slot of the next block, 0..ringSize-1
  long long shownFftTime = -1;     // capture worker only: last value sent to label 1032
  int ringSize = 8;
  AudioHeader* ring = nullptr;     // ringSize slots, owned (array form)

 private:
  // The "Marnivo: Multimedia OUT System Error" box with `text`.
  int ShowErrorText(LPCSTR text);
};
