#include "desktop/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <memory>

namespace desktop {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

int PipeRead = -1;
int PipeWrite = -1;
std::atomic<int> FirstSignal{0};

struct Watch {
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<QTimer> retry;
  std::function<bool()> end;
  bool requested = false;
};
Watch* Current = nullptr;

void OnSignal(int number) {
  const int saved = errno;
  int expected = 0;
  FirstSignal.compare_exchange_strong(expected, number);
  const char byte = static_cast<char>(number);
  [[maybe_unused]] ssize_t written = ::write(PipeWrite, &byte, 1);
  errno = saved;
}

void Drain() {
  char bytes[64];
  while (::read(PipeRead, bytes, sizeof bytes) > 0) {
  }
}

void Request() {
  if (!Current || Current->requested) return;
  if (Current->end && !Current->end()) {
    Current->retry->start();
    return;
  }
  Current->requested = true;
  Current->retry->stop();
}

}  // namespace

int InstallEndSignalHandlers() {
  if (PipeWrite >= 0) return 1;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return 0;
  PipeRead = fds[0];
  PipeWrite = fds[1];
  struct sigaction action{};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  int ok = 1;
  for (int number : kEndSignals) {
    if (::sigaction(number, &action, nullptr) != 0) ok = 0;
  }
  return ok;
}

void WatchEndSignals(std::function<bool()> end) {
  if (PipeRead < 0 || Current) return;
  Current = new Watch;
  Current->end = std::move(end);
  Current->retry = std::make_unique<QTimer>();
  Current->retry->setSingleShot(true);
  Current->retry->setInterval(20);
  QObject::connect(Current->retry.get(), &QTimer::timeout, [] { Request(); });
  Current->notifier = std::make_unique<QSocketNotifier>(PipeRead, QSocketNotifier::Read);
  QObject::connect(Current->notifier.get(), &QSocketNotifier::activated, [] {
    Drain();
    Request();
  });
}

void StopWatchingEndSignals() {
  delete Current;
  Current = nullptr;
}

int ReceivedEndSignal() { return FirstSignal.load(); }

}  // namespace desktop
