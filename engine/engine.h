// The engine: the pair of wave devices that streams the sound (a capture
// device handing every recorded block to a playback device) and the flag that
// tells whether the equalizer runs.
//
// Invariant: either both device references are null, or both name complete
// devices built for the same window and block size, with the capture device
// attached to the playback device. A device whose storage cannot be had, or
// whose construction reports a failure, is deleted again at once, so no
// half-built pair is ever held and no incomplete device is opened, started or
// fed with blocks.
//
// Orders that keep the workers safe: StartEngine has the playback device open
// and its worker running before it starts the capture device; StopEngine
// stops the capture device before it closes either; BuildEngine and
// DestroyEngine delete the capture device before the playback device.
//
// Threads: user-interface thread only, every function and every value here.
// None of them blocks beyond the device operations it calls (StartEngine's
// opens run beside it, as said there).
#pragma once

#include "platform/win_types.h"

class mm_In_Device;
class mm_Out_Device;

// 1 while the equalizer does not run, 0 while it runs; 1 at start. Read and
// written by the START/STOP command and the configuration panel; the engine
// operations never change it.
extern int EngineStopped;

// Deletes the current pair (capture first) and builds a new one for
// `blockSamples` samples per block, attached. When storage for a device cannot
// be had, the user is told in a "Marnivo: Internal Error" box and the engine
// holds no device; when a device reports a failed construction (it has shown
// its own box), the engine holds no device either. Returns 1 in every case.
int BuildEngine(HWND window, int blockSamples);
// Playback Open, capture Open, capture Start; no result is tested. Does
// nothing while the engine holds no device. The two opens run at the same
// time on threads of their own (so a sound server that does not answer costs
// one wait of the sound system, not one per open) while this thread keeps the
// windows painting with user input held back (platform/window/
// responsive_wait.h); then their boxes come, the playback device's first, as
// if each had opened in turn, and the capture starts. A StartEngine reached
// again during that wait does nothing; the other operations here must not be
// called during it (no command reaches the program meanwhile: user input
// waits, and a close request is held until the wait ends).
void StartEngine();
// Capture Stop, capture Close, playback Close; no result is tested. Does
// nothing while the engine holds no device.
void StopEngine();
// Deletes the capture device, then the playback device; the engine then holds
// none.
void DestroyEngine();

// The current devices, or null while the engine holds none. For the tests
// and the engine's own callers below the user interface; the user interface
// goes through the settings below.
mm_In_Device* EngineCaptureDevice();
mm_Out_Device* EnginePlaybackDevice();

// The playback device's settings as the user interface sets and shows them.
// While the engine holds no device a setter does nothing and a getter gives
// the start value (preamp 1.0, equalizer on, no link, no effect).
// EngineHasDevices: 1 while the engine holds its pair, 0 otherwise.
int EngineHasDevices();
void SetEnginePreampFactor(float factor);
int EngineEqualizerEnabled();
void SetEngineEqualizerEnabled(int enabled);
int EngineBufferLinkage();
void SetEngineBufferLinkage(int linked);
int EngineSpecialEffect();
void SetEngineSpecialEffect(int on);
// The block size of the devices held, or EngineRequestedBlockSamples() while
// the engine holds none.
int EngineBlockSamples();
// The block size the program starts with.
inline constexpr int StartBlockSamples = 16384;
// The block size of the last BuildEngine call (16384 before the first): the
// size a panel shows while the engine holds no device, after a failed build.
int EngineRequestedBlockSamples();
