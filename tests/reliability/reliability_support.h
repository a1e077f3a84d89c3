// Shared by the reliability tests: the durations of this build, the private
// sound server's script, and a way to run a blocking step off the
// user-interface thread while that thread keeps serving the program.
//
// Threads: RunAside is called on the user-interface thread (inside a
// program script); the rest anywhere.
#pragma once

#include <functional>
#include <string>

#include "tests/ui/program_harness.h"

namespace reliability {

// True in the AddressSanitizer and ThreadSanitizer builds (MARNIVO_SANITIZE
// set), where everything runs several times slower.
constexpr bool Sanitized() {
#ifdef MARNIVO_SANITIZED
  return true;
#else
  return false;
#endif
}

// Seconds of the soak: MARNIVO_SOAK_SECONDS when set, else 120 (30 in the
// sanitizer builds).
int SoakSeconds();

// Runs scripts/sound-server with `command` (start or stop) on a thread of its
// own while this thread serves the program; returns the script's exit status.
int SoundServer(const std::string& command);

// Runs `step` on a thread of its own and serves the event loop and the calls
// of other threads until it has returned (so that a step that sends to the
// user-interface thread cannot deadlock it).
void RunAside(const std::function<void()>& step);

// A ProgramTest on the real sound system (PulseSoundSystem, the default).
class RealSoundTest : public ui_test::ProgramTest {
 protected:
  void SetUp() override {
    useScriptedSound = false;
    ProgramTest::SetUp();
  }
};

}  // namespace reliability
