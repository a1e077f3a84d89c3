// On PipeWire, a stream opened while the session manager is gone never becomes
// ready. The wave layer must turn that into a refused open with a clear text
// instead of hanging. The test runs its own private PipeWire, stops its
// WirePlumber, and opens both directions.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/wave/wave.h"

namespace {

namespace fs = std::filesystem;

WAVEFORMATEX Format() { return {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}; }

// A private PipeWire in a folder of its own, stopped again at the end.
class PipeWireWithoutSessionManager : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(MARNIVO_TEST_BINARY_DIR) / "sound-server-no-session-manager";
    ::setenv("MARNIVO_SOUND_DIR", dir_.c_str(), 1);
    ASSERT_EQ(Run("start --pipewire"), 0) << "private PipeWire did not start";
    const pid_t manager = PidOf("wireplumber");
    ASSERT_GT(manager, 0);
    ASSERT_EQ(::kill(manager, SIGTERM), 0);
    // Until the session manager has really gone, a stream could still get ready.
    for (int i = 0; i < 100 && ::kill(manager, 0) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::setenv("PULSE_SERVER", ("unix:" + (dir_ / "pulse" / "native").string()).c_str(), 1);
    ::setenv("PULSE_COOKIE", (dir_ / "pulse" / "cookie").c_str(), 1);
  }
  void TearDown() override { Run("stop"); }

  int Run(const std::string& arguments) {
    const std::string command = std::string(MARNIVO_SOUND_SERVER_SCRIPT) + " " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str());
  }
  pid_t PidOf(const std::string& name) {
    std::ifstream pids(dir_ / "pids");
    std::string line;
    while (std::getline(pids, line)) {
      std::istringstream fields(line);
      long pid = 0;
      std::string process;
      if (fields >> pid >> process && process == name) return static_cast<pid_t>(pid);
    }
    return -1;
  }

  fs::path dir_;
};

TEST_F(PipeWireWithoutSessionManager, OpensThatNeverGetReadyAreRefusedWithAClearText) {
  const WAVEFORMATEX format = Format();
  HWAVEOUT waveOut = nullptr;
  const MMRESULT out = waveOutOpen(&waveOut, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  ASSERT_NE(out, MMSYSERR_NOERROR);
  char text[MAXERRORLENGTH] = {};
  ASSERT_EQ(waveOutGetErrorTextA(out, text, sizeof text), MMSYSERR_NOERROR);
  std::printf("playback open refused: %s\n", text);
  EXPECT_NE(std::string(text).find("ready"), std::string::npos) << text;

  HWAVEIN waveIn = nullptr;
  const MMRESULT in = waveInOpen(&waveIn, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  ASSERT_NE(in, MMSYSERR_NOERROR);
  ASSERT_EQ(waveInGetErrorTextA(in, text, sizeof text), MMSYSERR_NOERROR);
  std::printf("capture open refused: %s\n", text);
  EXPECT_NE(std::string(text).find("ready"), std::string::npos) << text;
}

}  // namespace
