// The installed program's command line and its check for a display, on the
// real marnivo binary.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/desktop/child_program.h"

namespace desktop_test {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  int status;
  const char* outContains;  // "" when stdout must be empty
  const char* errContains;  // "" when stderr must be empty; else one line
};

const std::map<std::string, std::string> kNoDisplay = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};

std::vector<Case> Cases() {
  return {
      {"version", {"--version"}, kNoDisplay, 0, "marnivo " MARNIVO_TEST_VERSION "\n", ""},
      {"help", {"--help"}, kNoDisplay, 0, "--route", ""},
      {"unknown_option", {"--bogus"}, {}, 2, "", "Unknown option 'bogus'"},
      {"stray_argument", {"song.mp3"}, {}, 2, "", "Unexpected argument 'song.mp3'"},
      {"no_display", {}, kNoDisplay, 1, "", "./scripts/demo"},
      {"dead_display", {}, {{"DISPLAY", ":87"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, 1, "",
       "./scripts/demo"},
      {"xcb_forced_without_display", {"--route"}, {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}}, 1, "",
       "needs one"},
  };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, ExitStatusAndOutput) {
  const Case& c = GetParam();
  const Finished run = RunToEnd(MARNIVO_TEST_BINARY, c.arguments, c.environment);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  if (*c.outContains) {
    EXPECT_NE(run.out.find(c.outContains), std::string::npos) << run.out;
  } else {
    EXPECT_EQ(run.out, "");
  }
  if (*c.errContains) {
    EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  } else {
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Marnivo, CommandLine, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace desktop_test
