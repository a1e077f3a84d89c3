// The marnivo program: the Qt application around the entry point.
#include "platform/window/application.h"
#include "platform/window/window.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  HINSTANCE instance = platform::InitApplication(argc, argv);
  const int exitCode = RunMarnivo(instance, SW_SHOWNORMAL);
  platform::ShutdownApplication();
  return exitCode;
}
