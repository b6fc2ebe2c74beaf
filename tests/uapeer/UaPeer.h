// The OPC UA test peer: tests/uapeer/server.js run by node as a child process on loopback.
//
//   uapeer::UaPeer peer({"--profile", "test", "--max-browse", "3"});
//   client.connect(peer.endpoint());   // "opc.tcp://127.0.0.1:<port>"
//
// The constructor returns once the peer listens and throws std::runtime_error saying why when
// it cannot start (node missing from PATH, node_modules not installed, a bad option). The
// destructor stops the peer (SIGTERM, then SIGKILL) and reaps it. Needs OIB_SOURCE_DIR.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace uapeer {

class UaPeer {
 public:
  // options: the arguments of server.js after the port (see its header).
  explicit UaPeer(const std::vector<std::string>& options = {}) {
    // Close-on-exec, so that no other child inherits them; the peer gets its ends by dup2. The
    // peer ends when its standard input does, so it never outlives this process.
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
      throw std::runtime_error("UaPeer: pipe: " + std::string(strerror(errno)));
    std::vector<std::string> args = {
        "node", std::string(OIB_SOURCE_DIR) + "/tests/uapeer/server.js", "0", "--exit-with-stdin"};
    args.insert(args.end(), options.begin(), options.end());
    // The secure profile offers Basic128Rsa15, whose RSA PKCS#1 v1.5 decryption node refuses
    // unless told otherwise.
    if (std::find(options.begin(), options.end(), "--secure") != options.end()) {
      args.insert(args.begin() + 1, "--security-revert=CVE-2023-46809");
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    int rc = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    stdin_ = in[1];
    if (rc != 0) {
      close(out[0]);
      pid_ = -1;
      throw std::runtime_error("UaPeer: cannot start node (is it on PATH?): " +
                               std::string(strerror(rc)));
    }
    readFd_ = out[0];
    try {
      port_ = awaitPort();
    } catch (...) {
      stop();
      throw;
    }
    // node blocks once a full pipe is not read: keep reading until it ends.
    drain_ = std::thread([fd = readFd_] {
      char buffer[4096];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }

  UaPeer(const UaPeer&) = delete;
  UaPeer& operator=(const UaPeer&) = delete;
  ~UaPeer() { stop(); }

  int port() const { return port_; }
  std::string endpoint() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }
  pid_t pid() const { return pid_; }

  // True while the peer process has not ended.
  bool running() {
    if (pid_ < 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  // Ends the peer and reaps it; afterwards nothing listens on port().
  void stop() {
    if (running()) {
      kill(pid_, SIGTERM);
      if (!reapWithin(std::chrono::seconds(5))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
    }
    if (drain_.joinable()) drain_.join();
    if (readFd_ >= 0) close(readFd_);
    if (stdin_ >= 0) close(stdin_);
    readFd_ = stdin_ = -1;
  }

 private:
  bool reapWithin(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Reads stdout up to the line "listening PORT"; other lines (node's warnings) are skipped.
  int awaitPort() {
    const std::string marker = "listening ";
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{readFd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      ssize_t n = read(readFd_, &c, 1);
      if (n <= 0) {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        throw std::runtime_error(
            "UaPeer: the OPC UA test peer ended before it listened (exit status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
            "; see its messages above; are its node_modules installed? scripts/setup runs npm ci "
            "in tests/uapeer)");
      }
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.rfind(marker, 0) == 0) return std::stoi(line.substr(marker.size()));
      line.clear();
    }
    throw std::runtime_error("UaPeer: the OPC UA test peer did not listen within 60 s");
  }

  pid_t pid_ = -1;
  int readFd_ = -1;
  int stdin_ = -1;  // the write end of the peer's standard input
  int port_ = 0;
  std::thread drain_;
};

}  // namespace uapeer
