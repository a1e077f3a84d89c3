// The routing switch and the orderly end, on the private servers: the real
// program entry in a child process (the harness: a scripted user raises the
// left 1000 Hz band to +12 dB and presses START) while this process plays
// tones to the server's default sink, as any application does, and records
// the real sink's monitor (marnivo_out.monitor).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "tests/desktop/child_program.h"
#include "tests/desktop/server_state.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/program_driver.h"
#include "tests/e2e/signal_analysis.h"
#include "tests/e2e/sound_lab.h"
#include "tests/e2e/test_signals.h"
#include "tests/support/simple_stream.h"

namespace desktop_test {
namespace {

using namespace std::chrono_literals;
using e2e::kRate;

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr const char* kWaitingPlayer = "desktop test player";
const std::vector<e2e::Tone> kTones = {{100, 3000}, {1000, 3000}, {10000, 3000}};

struct End {
  const char* name;
  int signal;           // 0: the command below
  const char* command;  // written to the harness's stdin
};

void PrintTo(const End& end, std::ostream* os) { *os << end.name; }

// Gains (dB) of each tone in each channel of a stretch, against what was played.
std::vector<std::vector<double>> Gains(const std::vector<int16_t>& out) {
  std::vector<std::vector<double>> gain(2, std::vector<double>(kTones.size()));
  for (int channel : {kLeft, kRight}) {
    for (size_t k = 0; k < kTones.size(); ++k) {
      gain[channel][k] = e2e::Db(e2e::ToneAmplitude(out, channel, kTones[k].hz) / kTones[k].amplitude);
    }
  }
  return gain;
}

void EndProgram(ChildProgram& program, const End& end) {
  if (end.signal != 0) {
    program.Signal(end.signal);
  } else {
    program.Write(end.command);
  }
}

class Routing : public testing::TestWithParam<End> {};

TEST_P(Routing, DefaultSinkPlayerHeardEqualizedThenSetupRestored) {
  const ServerState before = ReadServerState();
  ASSERT_EQ(before.defaultSink, "marnivo_out");

  // An application that already plays to the default sink when Marnivo starts.
  std::string openError;
  pa_simple* waiting = test_support::OpenSimpleStream(PA_STREAM_PLAYBACK, nullptr, "waiting", kWaitingPlayer, 1024,
                                                      &openError);
  ASSERT_NE(waiting, nullptr) << openError;
  EXPECT_EQ(SinkOfStream(kWaitingPlayer), "marnivo_out");

  ChildProgram program(MARNIVO_TEST_HARNESS, {"--route"});
  ASSERT_NE(program.WaitForLine("streaming", 60s), "") << program.Stdout() << program.Stderr();
  const ServerState during = ReadServerState();
  EXPECT_EQ(during.defaultSink, "marnivo_equalizer");
  EXPECT_NE(during.modules.find("sink_name=marnivo_equalizer"), std::string::npos) << during.modules;
  EXPECT_EQ(SinkOfStream(kWaitingPlayer), "marnivo_equalizer");
  EXPECT_EQ(SinkOfStream("Marnivo"), "marnivo_out") << "Marnivo must play to the real sink";

  // An application playing to the default sink. (Started after the routing:
  // pipewire-pulse lets a stream opened on the default sink's monitor follow
  // the default, so the recorder of the real sink must open once the
  // equalizer sink is the default.)
  e2e::SoundLab lab;
  std::string error;
  ASSERT_TRUE(lab.Start(e2e::Tones(kTones), &error, nullptr)) << error;
  ASSERT_TRUE(e2e::WaitForOutput(lab, 1000.0)) << "nothing reached the real sink";
  // The dry tone no longer reaches the real sink: every band but the raised
  // one comes out at 0 dB (the stream was moved, not duplicated).
  const std::vector<int16_t> routed = e2e::SteadyStretch(lab, 1.5, 2 * kRate);
  ASSERT_EQ(routed.size(), 4u * kRate);
  const auto gain = Gains(routed);
  std::printf("routed (%s): left 100 Hz %+.2f, 1000 Hz %+.2f, 10000 Hz %+.2f dB; "
              "right 100 Hz %+.2f, 1000 Hz %+.2f, 10000 Hz %+.2f dB\n",
              GetParam().name, gain[kLeft][0], gain[kLeft][1], gain[kLeft][2], gain[kRight][0], gain[kRight][1],
              gain[kRight][2]);
  EXPECT_NEAR(gain[kLeft][1], 12.0, 1.0);
  EXPECT_NEAR(gain[kRight][1], 0.0, 0.5);
  for (int channel : {kLeft, kRight}) {
    EXPECT_NEAR(gain[channel][0], 0.0, 0.5) << "100 Hz, channel " << channel;
    EXPECT_NEAR(gain[channel][2], 0.0, 0.5) << "10000 Hz, channel " << channel;
  }

  EndProgram(program, GetParam());
  EXPECT_EQ(program.WaitForExit(), 0) << program.Stdout() << program.Stderr();
  EXPECT_EQ(program.Stdout().find("box:"), std::string::npos) << program.Stdout();

  const ServerState after = ReadServerState();
  EXPECT_EQ(after.defaultSink, before.defaultSink);
  EXPECT_EQ(after.modules, before.modules);
  // The application's stream is back on the real sink: its tones arrive dry.
  const std::vector<int16_t> back = e2e::SteadyStretch(lab, 0.5, kRate);
  ASSERT_EQ(back.size(), 2u * kRate);
  const auto dry = Gains(back);
  std::printf("after the end: left 1000 Hz %+.2f dB, right 1000 Hz %+.2f dB\n", dry[kLeft][1], dry[kRight][1]);
  EXPECT_NEAR(dry[kLeft][1], 0.0, 0.5);
  EXPECT_NEAR(dry[kRight][1], 0.0, 0.5);
  EXPECT_EQ(SinkOfStream(kWaitingPlayer), "marnivo_out");
  lab.Stop();
  pa_simple_free(waiting);
}

INSTANTIATE_TEST_SUITE_P(Ends, Routing,
                         testing::Values(End{"SIGTERM", SIGTERM, ""}, End{"SIGINT", SIGINT, ""},
                                         End{"SIGHUP", SIGHUP, ""}, End{"Quit", 0, "quit"},
                                         End{"FileExit", 0, "exit"}, End{"CloseBox", 0, "close"}),
                         [](const testing::TestParamInfo<End>& param) { return std::string(param.param.name); });

// The user makes the real sink the default while routed: Marnivo's streams
// stay where they are (recording what it plays would be a feedback loop),
// and the end still leaves the server as it was.
TEST(RoutingDefaultChange, MarnivoStreamsStayPut) {
  const ServerState before = ReadServerState();
  ChildProgram program(MARNIVO_TEST_HARNESS, {"--route"});
  ASSERT_NE(program.WaitForLine("streaming", 60s), "") << program.Stdout() << program.Stderr();
  EXPECT_EQ(SourceOfStream("Marnivo"), "marnivo_equalizer.monitor");
  EXPECT_EQ(RunToEnd("pactl", {"set-default-sink", "marnivo_out"}).status, 0);
  std::this_thread::sleep_for(1s);  // a session manager moves streams a moment later
  EXPECT_EQ(SourceOfStream("Marnivo"), "marnivo_equalizer.monitor");
  EXPECT_EQ(SinkOfStream("Marnivo"), "marnivo_out");
  program.Write("quit");
  EXPECT_EQ(program.WaitForExit(), 0) << program.Stdout() << program.Stderr();
  const ServerState after = ReadServerState();
  EXPECT_EQ(after.defaultSink, before.defaultSink);
  EXPECT_EQ(after.modules, before.modules);
}

// A run that ended abruptly (SIGKILL) left the equalizer sink behind as the
// default: the next run reuses it, plays to another sink, and at its end
// removes it and leaves that other sink as the default.
TEST(RoutingLeftover, ReusedThenRemoved) {
  const ServerState before = ReadServerState();
  const Finished load = RunToEnd("pactl", {"load-module", "module-null-sink", "sink_name=marnivo_equalizer"});
  ASSERT_EQ(load.status, 0) << load.err;
  ASSERT_TRUE(e2e::Driver::WaitUntil([] { return RunToEnd("pactl", {"set-default-sink", "marnivo_equalizer"}).status == 0; },
                                     5s));
  ChildProgram program(MARNIVO_TEST_HARNESS, {"--route"});
  ASSERT_NE(program.WaitForLine("streaming", 60s), "") << program.Stdout() << program.Stderr();
  const ServerState during = ReadServerState();
  EXPECT_EQ(during.defaultSink, "marnivo_equalizer");
  const std::string module = "sink_name=marnivo_equalizer";
  EXPECT_EQ(during.modules.find(module), during.modules.rfind(module)) << "a second sink: " << during.modules;
  const std::string output = SinkOfStream("Marnivo");
  EXPECT_NE(output, "");
  EXPECT_NE(output, "marnivo_equalizer");
  EXPECT_EQ(SourceOfStream("Marnivo"), "marnivo_equalizer.monitor");
  program.Write("quit");
  EXPECT_EQ(program.WaitForExit(), 0) << program.Stdout() << program.Stderr();
  const ServerState after = ReadServerState();
  EXPECT_EQ(after.modules, before.modules);
  EXPECT_EQ(after.defaultSink, output);
  RunToEnd("pactl", {"set-default-sink", before.defaultSink});
}

// Without the routing, each end signal ends a streaming program through Quit:
// status 0, and Marnivo's streams are gone from the server.
class EndSignal : public testing::TestWithParam<End> {};

TEST_P(EndSignal, WhileStreamingEndsLikeQuit) {
  ChildProgram program(MARNIVO_TEST_HARNESS, {});
  ASSERT_NE(program.WaitForLine("streaming", 60s), "") << program.Stdout() << program.Stderr();
  EXPECT_NE(RunToEnd("pactl", {"list", "sink-inputs"}).out.find("Marnivo playback"), std::string::npos);
  program.Signal(GetParam().signal);
  EXPECT_EQ(program.WaitForExit(), 0) << program.Stdout() << program.Stderr();
  EXPECT_NE(program.Stdout().find("ended: 0"), std::string::npos) << program.Stdout();
  EXPECT_EQ(RunToEnd("pactl", {"list", "sink-inputs"}).out.find("Marnivo playback"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal,
                         testing::Values(End{"SIGTERM", SIGTERM, ""}, End{"SIGINT", SIGINT, ""},
                                         End{"SIGHUP", SIGHUP, ""}),
                         [](const testing::TestParamInfo<End>& param) { return std::string(param.param.name); });

// A refused step shows one box with the sound system's text, ends with
// status 1 and leaves the server as it was.
TEST(RoutingRefused, NoSoundServer) {
  ChildProgram program(MARNIVO_TEST_HARNESS, {"--route"}, {{"PULSE_SERVER", "unix:/nonexistent/marnivo/native"}});
  EXPECT_EQ(program.WaitForExit(), 1) << program.Stdout() << program.Stderr();
  const std::string out = program.Stdout();
  EXPECT_NE(out.find("box: Marnivo : Message : Marnivo cannot route"), std::string::npos) << out;
  EXPECT_NE(out.find("Connection refused"), std::string::npos) << out;
  EXPECT_EQ(out.find("box:"), out.rfind("box:")) << "more than one box: " << out;
  EXPECT_EQ(out.find("streaming"), std::string::npos) << out;
}

// On a server that refuses to load modules (scripts/sound-server start
// --no-module-loading): the sink cannot be made.
TEST(RoutingRefused, ModuleCannotBeLoaded) {
  const Finished probe = RunToEnd("pactl", {"load-module", "module-null-sink", "sink_name=marnivo_probe"});
  if (probe.status == 0) {
    RunToEnd("pactl", {"unload-module", probe.out.substr(0, probe.out.find('\n'))});
    GTEST_SKIP() << "this server loads modules; the test needs one that refuses";
  }
  const ServerState before = ReadServerState();
  ChildProgram program(MARNIVO_TEST_HARNESS, {"--route"});
  EXPECT_EQ(program.WaitForExit(), 1) << program.Stdout() << program.Stderr();
  const std::string out = program.Stdout();
  std::printf("%s", out.c_str());
  EXPECT_NE(out.find("box: Marnivo : Message : Marnivo cannot route"), std::string::npos) << out;
  // The server's own words, as pactl shows them for the same refusal.
  const std::string reason = probe.err.substr(probe.err.find(": ") + 2, probe.err.find('\n') - probe.err.find(": ") - 2);
  EXPECT_NE(out.find(reason), std::string::npos) << "'" << reason << "' not in " << out;
  EXPECT_EQ(out.find("box:"), out.rfind("box:")) << "more than one box: " << out;
  const ServerState after = ReadServerState();
  EXPECT_EQ(after.defaultSink, before.defaultSink);
  EXPECT_EQ(after.modules, before.modules);
}

}  // namespace
}  // namespace desktop_test
