#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/connection_loops.h"
#include "platform/sockets.h"

namespace quarnel::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events`; false when the deadline passed first.
bool wait_ready(int fd, short events, Clock::time_point deadline, int& error) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int got = ::poll(&entry, 1, millis_left(deadline));
    if (got > 0) return true;
    if (got == 0) {
      error = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) {
      error = errno;
      return false;
    }
  }
}

class PosixConnection final : public Connection {
 public:
  explicit PosixConnection(int fd) : fd_(fd) {}
  ~PosixConnection() override { ::close(fd_); }

  IoResult send_all(std::string_view bytes, std::chrono::milliseconds timeout) override {
    return loops_.send_all(bytes, timeout);
  }
  IoResult receive(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override {
    return loops_.receive(buffer, capacity, timeout);
  }

  // The calls the shared loops run.
  bool wait(bool writable, Clock::time_point deadline, int& error) {
    return wait_ready(fd_, writable ? POLLOUT : POLLIN, deadline, error);
  }
  long long send_some(const char* data, std::size_t size) { return ::send(fd_, data, size, MSG_NOSIGNAL); }
  long long receive_some(char* buffer, std::size_t size) { return ::recv(fd_, buffer, size, 0); }
  int last_error() const { return errno; }
  bool retry(int error) const { return error == EINTR || error == EAGAIN; }
  bool timed_out(int error) const { return error == ETIMEDOUT; }

 private:
  const int fd_;
  ConnectionLoops<PosixConnection> loops_{*this};
};

class PosixSockets final : public Sockets {
 public:
  std::unique_ptr<Connection> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout,
                                               std::string& error) override {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error = os_error_text(errno);
      return nullptr;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int code = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      code = errno;
      if (code == EINPROGRESS) {
        code = 0;
        if (wait_ready(fd, POLLOUT, Clock::now() + timeout, code)) {
          socklen_t length = sizeof code;
          if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0) code = errno;
        }
      }
    }
    if (code != 0) {
      ::close(fd);
      error = os_error_text(code);
      return nullptr;
    }
    return std::make_unique<PosixConnection>(fd);
  }
};

}  // namespace

std::unique_ptr<Sockets> system_sockets() { return std::make_unique<PosixSockets>(); }

}  // namespace quarnel::platform
