// A private X desktop for the desktop tests: Xvfb on a display number of its
// own (chosen by the server with -displayfd, so that parallel runs never
// collide), 1366 x 768, with the openbox window manager; plus the two tools
// that play the user on it: xdotool for real key and mouse events (XTest) and
// ImageMagick's import for screenshots of the whole screen.
//
// Start and Stop from the test's main thread; Run and Screenshot from any
// thread (they start a child process and wait for it). Nothing here touches
// Qt: the program under test connects to the display named by DISPLAY, which
// Start sets in this process's environment.
#pragma once

#include <string>
#include <vector>

namespace desktop {

class XSession {
 public:
  XSession() = default;
  ~XSession() { Stop(); }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Starts the server and the window manager and waits until both answer;
  // false with the reason in *error.
  bool Start(std::string* error);
  // Ends the window manager, then the server (each by its own pid).
  void Stop();
  const std::string& Display() const { return display_; }

 private:
  int serverPid_ = -1;
  int managerPid_ = -1;
  std::string display_;
};

// Runs a program (looked up in PATH) with `arguments`, waits for it and
// returns its exit status (-1 when it could not run); *output gets what it
// printed on standard output when given.
int Run(const std::vector<std::string>& arguments, std::string* output = nullptr);

// xdotool with the given arguments; true when it exited 0.
bool XDoTool(const std::vector<std::string>& arguments);

// Saves the whole screen as a PNG file (directories made as needed).
bool Screenshot(const std::string& pngPath);

}  // namespace desktop
