// This file implements the watch that lets Ctrl-C end the program while the main thread waits.
#include "InterruptWatch.h"

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "host/Options.h"

namespace opcbrowse {

namespace {

// A call that lasts this long is a wait, in which the watch reads Ctrl-C.
constexpr auto kWaitAfter = std::chrono::milliseconds(100);
// How often an armed watch looks whether the call has ended.
constexpr timespec kSignalSlice{0, 50'000'000};
constexpr cc_t kCtrlC = 3;

sigset_t Interrupts() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

InterruptWatch::InterruptWatch(int tty, std::function<void()> giveBack)
    : tty_(tty), giveBack_(std::move(giveBack)) {
  const sigset_t interrupts = Interrupts();
  pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
  thread_ = std::thread(&InterruptWatch::Run, this);
}

InterruptWatch::~InterruptWatch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void InterruptWatch::callStarted() {
  std::lock_guard lock(mutex_);
  inCall_ = true;
  ++call_;
  changed_.notify_all();
}

void InterruptWatch::callEnded() {
  std::unique_lock lock(mutex_);
  inCall_ = false;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !armed_; });
}

void InterruptWatch::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || inCall_; });
    if (stop_) return;
    const uint64_t call = call_;
    if (changed_.wait_for(lock, kWaitAfter, [&] { return stop_ || !inCall_ || call_ != call; })) {
      continue;
    }
    armed_ = true;
    lock.unlock();
    WatchCall(call);
    lock.lock();
    armed_ = false;
    changed_.notify_all();
  }
}

void InterruptWatch::endProgram() {
  giveBack_();
  std::fflush(nullptr);
  ::_exit(host::exitStatus::kAborted);
}

bool InterruptWatch::CallGoesOn(uint64_t call) {
  std::lock_guard lock(mutex_);
  return !stop_ && inCall_ && call_ == call;
}

void InterruptWatch::WatchCall(uint64_t call) {
  termios program{};
  const bool isTerminal = ::tcgetattr(tty_, &program) == 0;
  if (isTerminal) {
    // Only Ctrl-C raises a signal: no quit, no suspend.
    termios armed = program;
    armed.c_lflag |= ISIG;
    armed.c_cc[VINTR] = kCtrlC;
    armed.c_cc[VQUIT] = _POSIX_VDISABLE;
    armed.c_cc[VSUSP] = _POSIX_VDISABLE;
    ::tcsetattr(tty_, TCSANOW, &armed);
  }
  const sigset_t interrupts = Interrupts();
  while (CallGoesOn(call)) {
    if (::sigtimedwait(&interrupts, nullptr, &kSignalSlice) == SIGINT) endProgram();
  }
  if (isTerminal) ::tcsetattr(tty_, TCSANOW, &program);
}

}  // namespace opcbrowse
