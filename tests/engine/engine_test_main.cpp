// The engine tests (and the scripted drift tests of tests/e2e) run on the
// user-interface thread of a Qt application (offscreen), as the program does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the binary without the tests' environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::InitApplication(argc, argv);
  const int result = RUN_ALL_TESTS();
  platform::ShutdownApplication();
  return result;
}
