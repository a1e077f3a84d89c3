// The program streaming for scripts/measure-cpu: the real program on the
// private sound server and the offscreen platform, with the block size given,
// START pressed and nothing else done for the given number of seconds.
//
//   marnivo_cpu_share <block samples> <seconds>
//
// It prints "streaming" (and flushes) once the status line reads
// "Equalizer running...", so that the script can take the process's CPU
// times from /proc from then on; the driver thread only reads the status
// line once a second meanwhile, and prints it when it changed.
// At the end it prints the final status line and every box the program
// showed, and quits the program. Exit code 0 when the program was still
// streaming at the end (running, or telling a lost slot) and showed no box,
// 1 otherwise (the figures of such a run mean nothing), 2 for wrong
// arguments. When a slot was lost is for the caller to judge from the
// "after N s" lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/window/application.h"
#include "platform/window/window.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/lab_environment.h"
#include "tests/e2e/program_driver.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

namespace e2e {
HINSTANCE TestInstance = nullptr;
}

namespace {

constexpr int kStartBlockSamples = 16384;

// The panel slider's position for a block size: 2^(p + 11) samples; -1 when
// the size is not one of the panel's.
int SliderPosition(long samples) {
  for (int p = 0; p <= 8; ++p) {
    if ((2048L << p) == samples) return p;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <block samples: 2048 .. 524288> <seconds>\n", argv[0]);
    return 2;
  }
  const long blockSamples = std::strtol(argv[1], nullptr, 10);
  const long seconds = std::strtol(argv[2], nullptr, 10);
  const int position = SliderPosition(blockSamples);
  if (position < 0 || seconds <= 0) {
    std::fprintf(stderr, "%s: the block size is a power of two from 2048 to 524288, the time at least 1 s\n",
                 argv[0]);
    return 2;
  }
  e2e::SetUpLabEnvironment("/tmp/marnivo-cpu-share-xdg");
  e2e::TestInstance = platform::InitApplication(argc, argv);

  bool running = false;
  e2e::RunProgram(e2e::TestInstance, [&](e2e::Driver& driver) {
    if (blockSamples != kStartBlockSamples) {
      HWND panel = driver.OpenConfigPanel();
      if (panel == nullptr) {
        std::printf("the configuration panel did not open\n");
        return;
      }
      driver.DragBlockSize(panel, position);
      const std::string shown = driver.Text(panel, IDC_BLOCK_SIZE);
      if (!driver.CloseDialog(panel, IDOK) || shown != std::to_string(blockSamples)) {
        std::printf("the panel did not take %ld samples (it showed %s)\n", blockSamples, shown.c_str());
        return;
      }
    }
    driver.Click(IDC_START);
    if (!e2e::Driver::WaitUntil([&] { return driver.Status() == StatusRunning; })) {
      std::printf("START did not start the equalizer: %s\n", driver.Status().c_str());
      return;
    }
    std::printf("streaming\n");
    std::fflush(stdout);
    // The status line once a second (one read on the user-interface thread):
    // a lost slot is told with the second it showed in.
    std::string status = StatusRunning;
    for (long second = 1; second <= seconds; ++second) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const std::string now = driver.Status();
      if (now != status) std::printf("after %ld s: %s\n", second, now.c_str());
      status = now;
    }
    std::printf("final status: %s\n", status.c_str());
    const auto boxes = driver.Boxes();
    for (const std::string& box : boxes) std::printf("box: %s\n", box.c_str());
    const bool streaming = status == StatusRunning || status.rfind("LOST SYNCHRO", 0) == 0;
    running = streaming && boxes.empty();
  });
  platform::ShutdownApplication();
  std::fflush(stdout);
  return running ? 0 : 1;
}
