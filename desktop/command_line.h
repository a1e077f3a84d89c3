// The program's command line: --help, --version and --route, read with Qt's
// QCommandLineParser before any window or sound exists, so that --help and
// --version work without a display.
//
// Threads: the main thread, once, at the start of main.
#pragma once

namespace desktop {

struct CommandLine {
  bool exit = false;   // the program ends at once with exitCode
  int exitCode = 0;    // 0 after --help or --version, 2 after a wrong option
  bool route = false;  // --route: route the desktop's sound through Marnivo
};

// Reads argv. Prints the help or the version on stdout, or a one-line error
// on stderr; in those cases the result says to exit.
CommandLine ReadCommandLine(int argc, char** argv);

// The version the program reports ("1.0.0").
const char* ProgramVersion();

}  // namespace desktop
