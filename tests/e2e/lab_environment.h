// The environment of the e2e programs (tests and demo): the offscreen Qt
// platform with a private runtime folder, and the client environment of the
// private sound server in $MARNIVO_SOUND_DIR (scripts/sound-server).
//
// CTest hands each e2e test a single variable, MARNIVO_SOUND_DIR, because
// gtest_discover_tests flattens list-valued properties; the server's socket
// and cookie are derived from it here, replacing any inherited ones, so one
// binary runs against the PulseAudio, the PipeWire and the 48 kHz PipeWire
// server of its fixture.
//
// Call at the start of main, before Qt or libpulse start.
#pragma once

#include <string>

namespace e2e {

// xdgRuntimeDir: used when XDG_RUNTIME_DIR is not set.
void SetUpLabEnvironment(const char* xdgRuntimeDir);
// The server's name and default sample format as `pactl info` prints them,
// for the test output.
std::string DescribeSoundServer();

}  // namespace e2e
