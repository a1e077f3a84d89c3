// The window tests run on the user-interface thread that InitApplication makes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery runs without the test environment: stay headless there too.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::InitApplication(argc, argv);
  const int result = RUN_ALL_TESTS();
  platform::ShutdownApplication();
  return result;
}
