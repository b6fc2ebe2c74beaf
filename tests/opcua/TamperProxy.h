// A loopback proxy that stands between the client and a server and can change what the server
// sends: flip a byte of a message, send one twice or drop it. It listens on 127.0.0.2 at the
// server's port, so that a client given opc.tcp://127.0.0.2:PORT, which connects to the host it
// was given with the port of the endpoint, goes through it on every channel.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "opcua/Transport.h"

namespace opcua::testing {

class TamperProxy {
 public:
  enum class Action { Pass, FlipByte, Twice, Drop };

  explicit TamperProxy(int serverPort) : serverPort_(serverPort) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Address("127.0.0.2", serverPort);
    const int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 8) != 0) {
      throw std::runtime_error("TamperProxy: cannot listen on 127.0.0.2");
    }
    acceptor_ = std::thread([this] { Accept(); });
  }

  ~TamperProxy() {
    stop_ = true;
    acceptor_.join();
    for (std::thread& t : pumps_) t.join();
    for (int fd : fds_) ::close(fd);
    ::close(listenFd_);
  }

  std::string endpoint() const { return "opc.tcp://127.0.0.2:" + std::to_string(serverPort_); }

  // What happens to the next MSG the server sends.
  void Next(Action action) { next_ = action; }
  // OPN messages the clients sent, renewals included.
  int openRequests() const { return openRequests_; }

 private:
  static sockaddr_in Address(const char* host, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host, &a.sin_addr);
    return a;
  }

  void Accept() {
    while (!stop_) {
      pollfd p{listenFd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address = Address("127.0.0.1", serverPort_);
      if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      fds_.push_back(client);
      fds_.push_back(server);
      pumps_.emplace_back([this, client, server] { Pump(client, server, false); });
      pumps_.emplace_back([this, client, server] { Pump(server, client, true); });
    }
  }

  // Copies whole messages from one socket to the other until either closes.
  void Pump(int from, int to, bool fromServer) {
    MessageFramer framer(1 << 24);
    char buffer[65536];
    for (;;) {
      pollfd p{from, POLLIN, 0};
      const int ready = ::poll(&p, 1, 50);
      if (stop_) break;
      if (ready <= 0) continue;
      const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      framer.Append(std::string_view(buffer, static_cast<size_t>(got)));
      try {
        while (std::optional<std::string> message = framer.Next()) {
          Forward(*message, to, fromServer);
        }
      } catch (const std::exception&) {
        break;
      }
    }
    ::shutdown(to, SHUT_RDWR);
    ::shutdown(from, SHUT_RDWR);
  }

  void Forward(std::string message, int to, bool fromServer) {
    const std::string_view type = std::string_view(message).substr(0, 3);
    if (!fromServer && type == "OPN") ++openRequests_;
    Action action = Action::Pass;
    if (fromServer && type == "MSG") action = next_.exchange(Action::Pass);
    switch (action) {
      case Action::Pass:
        break;
      case Action::FlipByte:
        message[message.size() / 2] = static_cast<char>(message[message.size() / 2] ^ 0x20);
        break;
      case Action::Twice:
        Send(to, message);
        break;
      case Action::Drop:
        return;
    }
    Send(to, message);
  }

  static void Send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
  }

  int serverPort_;
  int listenFd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<Action> next_{Action::Pass};
  std::atomic<int> openRequests_{0};
  std::thread acceptor_;
  std::vector<std::thread> pumps_;
  std::vector<int> fds_;
};

}  // namespace opcua::testing
