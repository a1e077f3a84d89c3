// The desktop tests' main: a private X desktop (x_session.h), the program on
// Qt's xcb platform there, the sound lab's environment, then the tests. Test
// listing (CTest's discovery) starts nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window/application.h"
#include "tests/x11/x11_support.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/lab_environment.h"

namespace e2e {
HINSTANCE TestInstance = nullptr;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  e2e::SetUpLabEnvironment(MARNIVO_X11_XDG_RUNTIME_DIR);
  desktop::XSession session;
  std::string error;
  if (!session.Start(&error)) {
    std::fprintf(stderr, "desktop tests: %s\n", error.c_str());
    return 1;
  }
  std::printf("X desktop on %s (Xvfb 1366x768, openbox), QT_SCALE_FACTOR=%s, LC_ALL=%s\n",
              session.Display().c_str(), std::getenv("QT_SCALE_FACTOR") ? std::getenv("QT_SCALE_FACTOR") : "1",
              std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "(unset)");
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  e2e::TestInstance = platform::InitApplication(argc, argv);
  const int result = RUN_ALL_TESTS();
  platform::ShutdownApplication();
  session.Stop();
  return result;
}
