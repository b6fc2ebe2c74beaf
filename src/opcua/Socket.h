// A TCP connection with deadlines on connect and send, and a wait for input that another thread
// can interrupt.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace opcua {

using Clock = std::chrono::steady_clock;

class Socket {
 public:
  // Resolves host and connects to the first address that answers before the deadline. Fails
  // with a connection failure naming `endpoint` and the reason (refused, unreachable, ...).
  static Socket Connect(const std::string& host, uint16_t port, Clock::time_point deadline,
                        const std::string& endpoint);

  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&&) = delete;
  ~Socket();

  // Sends every byte or fails (peer gone, deadline passed).
  void SendAll(std::string_view bytes, Clock::time_point deadline);

  enum class Wait { Readable, Woken, TimedOut };
  // Waits for input until the deadline or a Wake from another thread.
  Wait WaitReadable(Clock::time_point deadline);
  // Reads what is there, up to n bytes: 0 when the peer closed the connection, nothing when no
  // byte is there after all.
  std::optional<size_t> Receive(char* buffer, size_t n);
  void Wake();
  // Ends both directions; a waiting reader sees the connection closed.
  void Shutdown();

 private:
  Socket(int fd, int wakeFd, std::string endpoint);

  int fd_ = -1;
  int wakeFd_ = -1;
  std::string endpoint_;
};

}  // namespace opcua
