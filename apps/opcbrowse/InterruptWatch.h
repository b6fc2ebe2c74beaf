// Ctrl-C while the main thread waits in a call that reads no input (a server that does not
// answer): the terminal then raises SIGINT for Ctrl-C, and a thread of the watch ends the
// program with the terminal given back, nothing written and status 130.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace opcbrowse {

class InterruptWatch {
 public:
  // Blocks SIGINT in this thread and so in every thread started after it. REQUIRES: made before
  // any other thread is started. `giveBack` restores the terminal before the program ends: on
  // the watch's thread while the main thread waits in a call, or in endProgram's caller.
  InterruptWatch(int tty, std::function<void()> giveBack);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Around each call of the main thread that may wait. A call that has lasted a moment is a
  // wait; callEnded returns once the terminal is the main thread's again.
  void callStarted();
  void callEnded();
  // Gives the terminal back and ends the program: status 130, nothing written, no destructor
  // run (closing a server's connection could wait for it).
  [[noreturn]] void endProgram();

 private:
  void Run();
  // Lets Ctrl-C raise SIGINT while the call goes on, and ends the program when it comes.
  void WatchCall(uint64_t call);
  bool CallGoesOn(uint64_t call);

  const int tty_;
  const std::function<void()> giveBack_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  bool inCall_ = false;
  uint64_t call_ = 0;
  bool armed_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace opcbrowse
