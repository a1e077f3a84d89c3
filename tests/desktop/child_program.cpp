#include "tests/desktop/child_program.h"

#include <signal.h>

#include <QProcessEnvironment>
#include <QStringList>

namespace desktop_test {

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      env.remove(QString::fromStdString(name));
    } else {
      env.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
  }
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  process_.setProcessEnvironment(env);
  process_.start(QString::fromStdString(program), args);
  process_.waitForStarted(10000);
}

ChildProgram::~ChildProgram() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(10000);
  }
}

std::string ChildProgram::WaitForLine(const std::string& prefix, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::size_t searched = 0;
  for (;;) {
    out_ += process_.readAllStandardOutput().toStdString();
    err_ += process_.readAllStandardError().toStdString();
    std::size_t lineStart = searched;
    for (std::size_t newline; (newline = out_.find('\n', lineStart)) != std::string::npos;
         lineStart = newline + 1) {
      const std::string line = out_.substr(lineStart, newline - lineStart);
      if (line.rfind(prefix, 0) == 0) return line;
      searched = newline + 1;
    }
    if (process_.state() == QProcess::NotRunning || std::chrono::steady_clock::now() > end) return "";
    process_.waitForReadyRead(50);
  }
}

void ChildProgram::Write(const std::string& line) {
  process_.write((line + "\n").c_str());
  process_.waitForBytesWritten(1000);
}

void ChildProgram::Signal(int number) {
  const qint64 pid = process_.processId();
  if (pid > 0) ::kill(static_cast<pid_t>(pid), number);
}

int ChildProgram::WaitForExit(std::chrono::milliseconds deadline) {
  const bool finished = process_.state() == QProcess::NotRunning ||
                        process_.waitForFinished(static_cast<int>(deadline.count()));
  out_ += process_.readAllStandardOutput().toStdString();
  err_ += process_.readAllStandardError().toStdString();
  if (!finished) {
    process_.kill();
    process_.waitForFinished(10000);
    return -1;
  }
  if (process_.exitStatus() != QProcess::NormalExit) return -1;
  return process_.exitCode();
}

std::string ChildProgram::Stdout() { return out_; }
std::string ChildProgram::Stderr() { return err_; }

Finished RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment) {
  ChildProgram child(program, arguments, environment);
  Finished result;
  result.status = child.WaitForExit();
  result.out = child.Stdout();
  result.err = child.Stderr();
  return result;
}

}  // namespace desktop_test
