// The desktop tests' main: the lab's environment (the private server of the
// test's fixture), a Qt core application for the child processes, the tests.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/win_types.h"
#include "tests/e2e/lab_environment.h"

#if defined(__SANITIZE_THREAD__)
// The tests start programs (QProcess: fork, then exec at once) while sound
// threads run; the child runs nothing but exec, which ThreadSanitizer's
// default refuses to let it do.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
#endif

namespace e2e {
HINSTANCE TestInstance = nullptr;  // the e2e helpers' instance: unused here
}

int main(int argc, char** argv) {
  e2e::SetUpLabEnvironment(MARNIVO_TEST_XDG_RUNTIME_DIR);
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
