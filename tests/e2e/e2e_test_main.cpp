// The e2e tests' main: the lab's environment, the Qt application on this
// thread (the program's user-interface thread), then the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/window/application.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/lab_environment.h"

namespace e2e {
HINSTANCE TestInstance = nullptr;
}

int main(int argc, char** argv) {
  e2e::SetUpLabEnvironment(MARNIVO_E2E_XDG_RUNTIME_DIR);
  testing::InitGoogleTest(&argc, argv);
  if (!testing::GTEST_FLAG(list_tests)) std::printf("%s", e2e::DescribeSoundServer().c_str());
  e2e::TestInstance = platform::InitApplication(argc, argv);
  const int result = RUN_ALL_TESTS();
  platform::ShutdownApplication();
  return result;
}
