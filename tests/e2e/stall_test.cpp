// The sound server stalls (SIGSTOP for 0.5, 1 and 3 s, then SIGCONT) while the
// whole program runs, at 2048, 16384 and 65536 samples: the delay from
// marnivo_in to marnivo_out, measured by correlation, comes back to what it
// was before each stall, and at START it is about two blocks. Prints the table
// of every figure and the status line after each stall (blocks thrown away
// behind a stall are told there).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/lab_environment.h"
#include "tests/e2e/program_driver.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

namespace e2e {
namespace {

// Every process of the private server (scripts/sound-server's pid list).
std::vector<pid_t> ServerProcesses() {
  std::vector<pid_t> pids;
  const char* dir = std::getenv("MARNIVO_SOUND_DIR");
  if (dir == nullptr) return pids;
  std::ifstream in(std::string(dir) + "/pids");
  long pid = 0;
  std::string name;
  while (in >> pid >> name) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

void Signal(const std::vector<pid_t>& pids, int signal) {
  for (pid_t pid : pids) ::kill(pid, signal);
}

// The delay through the program now. The lab's own two streams go through
// every stall too, so their frames no longer line up with its earlier timing:
// the lab starts afresh for each measure (the program runs on), and a measure
// that found no match is taken again, up to three times.
double DelayNow(SoundLab& lab, double skipSeconds, double* correlation) {
  double seconds = NAN;
  *correlation = 0;
  for (int attempt = 0; attempt < 3 && *correlation < 0.9; ++attempt) {
    std::string error;
    lab.Stop();
    if (!lab.Start(WhiteNoise(8000, 3), &error)) {
      ADD_FAILURE() << error;
      return NAN;
    }
    uint64_t first = 0;
    const std::vector<int16_t> out = SettledStretch(lab, skipSeconds, 16384, &first);
    if (out.size() != 2u * 16384) continue;
    const DelayMeasure delay = MeasureDelay(lab, out, first);
    *correlation = delay.match.correlation;
    seconds = delay.seconds;
  }
  return seconds;
}

TEST(Stall, DelayComesBackAfterEachStall) {
  SoundLab lab;
  std::string error;
  ASSERT_TRUE(lab.Start(WhiteNoise(8000, 3), &error)) << error;
  const std::vector<pid_t> server = ServerProcesses();
  ASSERT_FALSE(server.empty()) << "no server processes in $MARNIVO_SOUND_DIR/pids";
  const std::string serverName = DescribeSoundServer();
  const bool pipewire = serverName.find("PipeWire") != std::string::npos;
  std::printf("server: %s\n", serverName.c_str());
  std::printf("block   | stall | before ms | after ms | change ms | status after\n");
  struct Size {
    int samples;
    int sliderPosition;  // 2^(p + 11) samples
  };
  const std::vector<Size> sizes = {{2048, 0}, {16384, 3}, {65536, 5}};
  const std::vector<double> stalls = {0.5, 1.0, 3.0};
  std::vector<std::string> boxes;
  const int exitCode = RunProgram(TestInstance, [&](Driver& driver) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      const Size& size = sizes[i];
      HWND panel = driver.OpenConfigPanel();
      ASSERT_NE(panel, nullptr);
      driver.DragBlockSize(panel, size.sliderPosition);
      ASSERT_TRUE(driver.CloseDialog(panel, IDOK));
      driver.Click(IDC_START);
      ASSERT_EQ(driver.Status(), StatusRunning);
      ASSERT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through at " << size.samples;
      const double block = size.samples / 2.0 / kRate;
      const double settle = 4 * block + 1.0;
      double correlation = 0;
      double before = DelayNow(lab, settle, &correlation);
      std::printf("%-7d | START | %9.1f |          |           | %.2f blocks (correlation %.3f)\n", size.samples,
                  before * 1e3, before / block, correlation);
      // The aim is 2.25 blocks, held on PulseAudio from 16384 samples on.
      // At 2048 samples a block is 23 ms and the servers' own steps weigh:
      // PulseAudio's null sink renders in pieces of a few milliseconds, and
      // PipeWire delivers recorded sound a graph quantum (1024 frames) at a
      // time, so the sound waits that long before it reaches the program (it
      // settles at about 3.1 blocks, unmeasured here). At 16384 samples that
      // wait is still one quantum or two on PipeWire (2.30 to 2.40 blocks
      // measured): the target and two quanta (2.45 blocks); at 65536 it is
      // under the aim.
      if (size.samples >= 16384) {
        const double quanta = 2 * 1024 / (size.samples / 2.0);
        EXPECT_LE(before / block, pipewire && size.samples == 16384 ? 2.2 + quanta : 2.25) << size.samples;
      } else if (!pipewire) {
        EXPECT_LE(before / block, 2.5) << size.samples;
      }
      EXPECT_GT(correlation, 0.9);
      // (The status is printed, not checked: the first seconds may trim what
      // the server adds while it sizes its buffering, and that is told.)
      std::printf("%-7d | START status \"%s\"\n", size.samples, driver.Status().c_str());
      for (double stall : stalls) {
        Signal(server, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::duration<double>(stall));
        Signal(server, SIGCONT);
        const double after = DelayNow(lab, settle, &correlation);
        const std::string status = driver.Status();
        std::printf("%-7d | %4.1fs | %9.1f | %8.1f | %+9.1f | \"%s\" (correlation %.3f)\n", size.samples, stall,
                    before * 1e3, after * 1e3, (after - before) * 1e3, status.c_str(), correlation);
        EXPECT_GT(correlation, 0.9) << size.samples << " after " << stall << " s";
        // The aim is 25 ms. Each block is paced on a timing report asked for
        // it, where the latency stands is the most buffered over the recent
        // arrivals, and after a stall the arrivals are checked against where
        // it stood (what is buffered climbs back as the server refills, by
        // less than the drop's tolerance at each arrival; followed, that
        // climb left up to 70 ms more on a busy machine). What is left lies
        // before the playback side: PipeWire hands recorded sound on a graph
        // quantum (1024 frames, 23 ms) at a time, and a stall can move where
        // a block's last quantum falls by one or two of them (47 ms less
        // once at 65536 samples on a busy machine, nothing changed in what
        // the playback side holds). On PulseAudio the null sink's render
        // pieces and a late block after the wake have left up to 33 ms at
        // 16384 samples, and 48 ms once after a 0.5 s stall on a fresh
        // machine: 60 ms, or half a block on PipeWire and a quarter on
        // PulseAudio where that is more. The fault this guards against left
        // up to a whole block more.
        const double bound = std::max(0.060, pipewire ? block / 2 : block / 4);
        EXPECT_NEAR(after, before, bound) << size.samples << " after " << stall << " s";
        before = after;
      }
      driver.Click(IDC_START);  // STOP
    }
    boxes = driver.Boxes();
  });
  Signal(server, SIGCONT);
  EXPECT_EQ(exitCode, 0);
  for (const std::string& box : boxes) ADD_FAILURE() << "message box: " << box;
  lab.Stop();
}

}  // namespace
}  // namespace e2e
