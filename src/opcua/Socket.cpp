// This file implements the TCP connection over POSIX sockets: non-blocking connect with poll,
// sends bounded by a deadline, and an eventfd that wakes a waiting reader.
#include "opcua/Socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "opcua/Failure.h"

namespace opcua {

namespace {

using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// Rounds up so that 0.4 ms left gives 1, not 0, and a wait does not end just before its deadline.
// A deadline already past gives 0, never a negative number, which poll would take as "wait
// forever".
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

// Copies the text at once, since strerror may reuse its buffer on a later call.
std::string ErrnoText(int error) { return std::strerror(error); }

// Polls one descriptor (and the wake descriptor when given), retrying on EINTR.
int PollUntil(pollfd* fds, nfds_t n, Clock::time_point deadline) {
  for (;;) {
    // The time left is computed anew on each pass, so a stream of signals cannot stretch the wait
    // beyond the deadline.
    const int ready = ::poll(fds, n, MillisecondsUntil(deadline));
    // 0 means the deadline passed. A negative result leaves errno as poll set it, and callers read
    // it from there.
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

// Waits for a non-blocking connect to finish; the errno of its outcome, ETIMEDOUT when the
// deadline passed.
int FinishConnect(int fd, Clock::time_point deadline) {
  pollfd p{fd, POLLOUT, 0};
  const int ready = PollUntil(&p, 1, deadline);
  if (ready < 0) return errno;
  if (ready == 0) return ETIMEDOUT;
  int error = 0;
  socklen_t length = sizeof error;
  // A failed connect makes the socket writable too, so POLLOUT alone proves nothing. SO_ERROR
  // holds the real outcome, 0 for success.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

// getaddrinfo has no timeout: it runs on a thread of its own, which the caller abandons when
// the deadline passes; the thread then frees what it finds by itself.
AddressList Resolve(const std::string& host, uint16_t port, Clock::time_point deadline,
                    const std::string& endpoint) {
  // Shared by the caller and the lookup thread. The mutex guards the fields, and `done` and
  // `abandoned` decide which of the two has to free the list.
  struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    int status = 0;
    addrinfo* found = nullptr;
  };
  // Shared ownership keeps the mutex and the condition alive for whichever side finishes last.
  auto lookup = std::make_shared<Lookup>();
  // host and port are captured by value because the caller's references may be gone while
  // getaddrinfo still runs.
  std::thread([lookup, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    // Taken only after the slow call, so that the caller can wake at its deadline and set
    // `abandoned` meanwhile.
    std::lock_guard lock(lookup->mutex);
    if (lookup->abandoned) {
      if (found != nullptr) ::freeaddrinfo(found);
      return;
    }
    lookup->status = status;
    lookup->found = found;
    lookup->done = true;
    lookup->finished.notify_one();
  }).detach();
  std::unique_lock lock(lookup->mutex);
  // The predicate covers a lookup that finished before the wait began, as well as spurious
  // wakeups.
  if (!lookup->finished.wait_until(lock, deadline, [&] { return lookup->done; })) {
    // Set under the same lock the thread takes before it looks, so the list is either handed over
    // or freed there, not both.
    lookup->abandoned = true;
    throw ConnectionError(endpoint, "the host name \"" + host + "\" was not resolved in time");
  }
  const int status = lookup->status;
  addrinfo* found = lookup->found;
  if (status != 0) {
    throw ConnectionError(endpoint, "the host name \"" + host + "\" cannot be resolved (" +
                                        ::gai_strerror(status) + ")");
  }
  return AddressList(found, &::freeaddrinfo);
}

}  // namespace

// Takes ownership of both descriptors; the destructor closes them.
Socket::Socket(int fd, int wakeFd, std::string endpoint)
    : fd_(fd), wakeFd_(wakeFd), endpoint_(std::move(endpoint)) {}

// The source is left with -1 in both descriptors, so its destructor closes nothing and each
// descriptor is closed once.
Socket::Socket(Socket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      wakeFd_(std::exchange(other.wakeFd_, -1)),
      endpoint_(std::move(other.endpoint_)) {}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Tries the resolved addresses in order under one shared deadline. A failed attempt closes its
// descriptor and leaves its errno in lastError, so the final message tells of the last address
// tried: refused, then unreachable, reports unreachable.
Socket Socket::Connect(const std::string& host, uint16_t port, Clock::time_point deadline,
                       const std::string& endpoint) {
  const AddressList addresses = Resolve(host, port, deadline, endpoint);
  addrinfo* found = addresses.get();
  int lastError = EHOSTUNREACH;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) error = FinishConnect(fd, deadline);
    if (error != 0) {
      ::close(fd);
      lastError = error;
      // The deadline covers all addresses together, so none is left for the next one.
      if (error == ETIMEDOUT) break;
      continue;
    }
    // Sends small requests at once instead of holding them back to be merged. The result is
    // ignored because the connection works without the option.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
      ::close(fd);
      throw ConnectionError(endpoint, "no event descriptor: " + ErrnoText(errno));
    }
    return Socket(fd, wakeFd, endpoint);
  }
  if (lastError == ETIMEDOUT) {
    throw ConnectionError(endpoint, "the connection timed out");
  }
  if (lastError == ECONNREFUSED) {
    throw ConnectionError(endpoint, "the connection was refused (nothing listens there)");
  }
  throw ConnectionError(endpoint, "cannot connect: " + ErrnoText(lastError));
}

// A failure may come after part of the bytes has gone out. The peer then holds a cut message, so
// the connection cannot carry another one.
void Socket::SendAll(std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE would by
    // default end the process.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      // send may take only a part: of 10000 bytes it accepts 4096, and the loop goes on with the
      // remaining 5904.
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // The send buffer is full. Only here does the deadline count; bytes the kernel takes at once
    // are sent without looking at it.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      const int ready = PollUntil(&p, 1, deadline);
      if (ready == 0)
        throw ConnectionError(endpoint_, "the server does not take the request in time");
      if (ready < 0) throw ConnectionError(endpoint_, "cannot send: " + ErrnoText(errno));
      continue;
    }
    throw ConnectionError(endpoint_, "the connection is closed (" + ErrnoText(errno) + ")");
  }
}

Socket::Wait Socket::WaitReadable(Clock::time_point deadline) {
  pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  const int ready = PollUntil(p, 2, deadline);
  if (ready < 0)
    throw ConnectionError(endpoint_, "cannot wait for the server: " + ErrnoText(errno));
  // Checked first, so a wake wins over input that arrived together with it. That input stays in
  // the socket and the next call reports it.
  if (p[1].revents & POLLIN) {
    uint64_t count = 0;
    // Reading sets the event counter back to 0, so several wakes before this point count as one.
    // Without it each later wait would return Woken at once.
    [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
    return Wait::Woken;
  }
  if (ready == 0) return Wait::TimedOut;
  // Also reached when poll reports a hangup or an error on the socket; Receive then finds out
  // which.
  return Wait::Readable;
}

// n must be above 0, because a read of 0 bytes would look like a closed connection.
std::optional<size_t> Socket::Receive(char* buffer, size_t n) {
  for (;;) {
    const ssize_t got = ::recv(fd_, buffer, n, 0);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    // A reset by the peer is reported like an orderly close.
    if (errno == ECONNRESET) return 0;
    throw ConnectionError(endpoint_, "cannot receive: " + ErrnoText(errno));
  }
}

// The counter keeps the wake until it is read, so a wake sent before WaitReadable starts is not
// lost.
void Socket::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// The descriptor stays open until the destructor, so its number cannot be reused while another
// thread still polls it.
void Socket::Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

}  // namespace opcua
