// AudioHeader: one block of 16-bit PCM samples in locked movable global memory,
// with the wave header (WAVEHDR) that points at it.
//
// The block owns its memory: it allocates a zero-filled movable object of
// sampleCount * 2 bytes, keeps it locked for as long as it holds it (so
// sampleData never moves and is also the header's data pointer), and unlocks
// and frees it again. It never prepares, queues or unprepares its header: the
// devices that own the blocks do (mm_In_Device, mm_Out_Device).
//
// Threads: construction, Resize and destruction run on the user-interface
// thread, through the devices. IsPrepared may be called from any thread: the
// header's flags are shared by the sound system, the playback worker (which
// unprepares) and the capture worker (which tests and prepares), and every
// access to them goes through std::atomic_ref<DWORD>. The block takes no lock.
//
// Results: 1 for success, 0 for failure. Failures show modal boxes with no
// owner window on the calling thread:
//   allocation fails        "Problem ALLOC dynamic memory" / "Marnivo: Memory Error"
//   lock fails              "Problem LOCK dynamic memory"  / "Marnivo: Memory Error"
//   constructor set-up fails "Prob Init"                  / "Marnivo: AudioHeader Error"
//   destructor release fails "Prob destroying ~"          / "Marnivo: AudioHeader Error"
// When the lock of a freshly allocated object fails, the object is freed again
// at once (nothing leaks) and the block stays unallocated.
#pragma once

#include "platform/wave/wave.h"
#include "platform/win_types.h"

class AudioHeader {
 public:
  // 4096 zero samples; on failure the "Prob Init" box and no memory.
  AudioHeader();
  // Frees the memory whatever the header's flags say; "Prob destroying ~" if
  // the system refuses.
  virtual ~AudioHeader();

  AudioHeader(const AudioHeader&) = delete;
  AudioHeader& operator=(const AudioHeader&) = delete;

  // Allocates and locks sampleCount samples, releasing held memory first. If
  // that release is refused: 0, no box, the old memory kept.
  int AllocateMemory();
  // Unlocks and frees the memory if the block holds any; 1 when nothing held.
  int FreeMemory();
  // AllocateMemory, then data pointer, length (bytes), user word, flags and
  // loop count of waveHeader. On failure waveHeader is left as it was.
  int SetupHeader();
  // Fresh zero-filled memory of `samples` samples; the old samples are gone.
  int Resize(int samples);
  // The WHDR_PREPARED bit of the header's flags: 2 while prepared, else 0.
  // Any thread; an acquire load, so a slot seen free is seen with everything
  // that the unpreparing thread did before freeing it.
  int IsPrepared() const;

  WAVEHDR waveHeader;   // passed to the wave calls, with sizeof(WAVEHDR)
  int sampleCount;      // 16-bit samples, both channels counted
  HGLOBAL memoryHandle; // movable, zero-initialised, sampleCount * 2 bytes
  int isAllocated;      // 1 while allocated and locked
  short* sampleData;    // the locked memory, interleaved left first
};
