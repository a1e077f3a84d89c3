// Wave audio: recording and playback of 16-bit PCM through the current
// SoundSystem backend (sound_system.h): PulseAudio for the program, a scripted
// one for deterministic tests.
//
// Notifications go to the callback thread given at open (CALLBACK_THREAD) as
// thread messages: MM_WIM_DATA / MM_WOM_DONE with lParam = the WAVEHDR*, and
// MM_WIM_LOST / MM_WOM_LOST when the sound system ends an open stream.
// Capture fills queued headers in order; stop returns the header being filled
// (partly filled, dwBytesRecorded says how much); reset returns every queued
// header. Playback plays headers in the order written and returns each one with
// MM_WOM_DONE once the sound system has taken its samples; reset returns every
// queued header. A header is never touched by this layer after it has been
// returned. Calls on a handle that is not open give MMSYSERR_INVALHANDLE; bad
// arguments give an error result, never a crash.
//
// Header flags: WAVEHDR::dwFlags is read and written whole, only through
// std::atomic_ref<DWORD> (relaxed loads and stores; acquire on the test of
// WHDR_PREPARED / WHDR_DONE, release when the layer sets them), because the
// playback device tests WHDR_PREPARED on the capture worker while the playback
// worker unprepares and the sound server's thread sets WHDR_DONE. Callers that
// read the flags concurrently do the same.
//
// Error texts: waveIn/waveOutGetErrorTextA give the standard text of a code;
// when a call of this layer last returned that code because the sound system
// refused, the text is the sound system's own reason for it (the last reason
// recorded per code, process-wide).
//
// Every call may come from any thread; none waits on the sound server's thread
// for longer than a short lock, and none is made from a sound-server callback.
#pragma once

#include "platform/win_types.h"

using MMRESULT = UINT;
struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;
struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_THREAD = 0x00020000;
constexpr WORD WAVE_FORMAT_PCM = 1;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr UINT MAXERRORLENGTH = 256;

constexpr UINT MM_WOM_OPEN = 0x3BB;   // 955
constexpr UINT MM_WOM_CLOSE = 0x3BC;  // 956
constexpr UINT MM_WOM_DONE = 0x3BD;   // 957
constexpr UINT MM_WIM_OPEN = 0x3BE;   // 958
constexpr UINT MM_WIM_CLOSE = 0x3BF;  // 959
constexpr UINT MM_WIM_DATA = 0x3C0;   // 960
// Notifications of this layer's own: the sound system ended the open stream
// (the server went away, or it dropped the stream). wParam = the handle,
// lParam = 0; posted at most once per handle, from the sound server's thread,
// never during the handle's open or close. The sound system's reason is kept
// for the device layer to read (stream_loss.h).
constexpr UINT MM_WIM_LOST = 0x3C8;   // 968
constexpr UINT MM_WOM_LOST = 0x3C9;   // 969

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

// The header size that every header call must pass is sizeof(WAVEHDR).
struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};

constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_BEGINLOOP = 0x00000004;
constexpr DWORD WHDR_ENDLOOP = 0x00000008;
constexpr DWORD WHDR_INQUEUE = 0x00000010;
// This system's own: a playback header returned with samples that were never
// played (thrown away behind a backlog the sound system could not play in
// time). Set before MM_WOM_DONE is posted; cleared by the next waveOutWrite.
constexpr DWORD WHDR_DROPPED = 0x00010000;

MMRESULT waveInOpen(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX* format,
                    DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header, UINT headerSize);
MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header, UINT headerSize);
MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, UINT headerSize);
MMRESULT waveInStart(HWAVEIN handle);
MMRESULT waveInStop(HWAVEIN handle);
MMRESULT waveInReset(HWAVEIN handle);
MMRESULT waveInClose(HWAVEIN handle);
// Copies the text of `result` (at most textSize - 1 characters and a NUL). For
// a result that a call of this layer returned, the text carries the sound
// system's own reason (for example that no sound server is running).
MMRESULT waveInGetErrorTextA(MMRESULT result, LPSTR text, UINT textSize);

MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format,
                     DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutReset(HWAVEOUT handle);
MMRESULT waveOutClose(HWAVEOUT handle);
MMRESULT waveOutGetErrorTextA(MMRESULT result, LPSTR text, UINT textSize);
