// A program run as a child process by the desktop tests (QProcess): its
// environment changed as given, its output kept, lines awaited, commands
// written to its stdin, signals sent to it.
//
// Threads: the test's thread only; needs the QCoreApplication of the tests'
// main.
#pragma once

#include <QProcess>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace desktop_test {

class ChildProgram {
 public:
  // `environment`: variables to set; an empty value removes the variable.
  ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {});
  ~ChildProgram();

  // Waits for a line of stdout that begins with `prefix`; returns it, or ""
  // after the deadline or once the program has ended without it.
  std::string WaitForLine(const std::string& prefix, std::chrono::milliseconds deadline);
  void Write(const std::string& line);
  void Signal(int number);
  // Waits for the end; returns the exit status, -1 after the deadline (the
  // program is then killed) or when it died of a signal.
  int WaitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(60));

  std::string Stdout();
  std::string Stderr();

 private:
  QProcess process_;
  std::string out_;
  std::string err_;
};

// Runs a program to its end (60 s at most): exit status and output.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};
Finished RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment = {});

}  // namespace desktop_test
