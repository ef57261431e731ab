/*
 * Opens TCP connections to the loopback address and moves bytes over them with timeouts.
 * connect_loopback starts Winsock, makes the socket non-blocking and polls until the connect
 * finishes, then hands the socket to a WinsockConnection. That class passes sending and receiving
 * to ConnectionLoops, which calls back into its small wait, send and receive functions.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <mutex>

#include "platform/connection_loops.h"
#include "platform/sockets.h"

namespace quarnel::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Runs WSAStartup once per process, even when several threads connect at the same time.
void start_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

// Waits for `events`; false with `error` set when the deadline passed first.
bool wait_ready(SOCKET socket, SHORT events, Clock::time_point deadline, int& error) {
  WSAPOLLFD entry{socket, events, 0};
  const int got = WSAPoll(&entry, 1, millis_left(deadline));
  // WSAPoll also counts a socket with an error or hang-up, so true does not promise that data can
  // move.
  if (got > 0) return true;
  error = got == 0 ? WSAETIMEDOUT : WSAGetLastError();
  return false;
}

// Owns the socket and closes it on destruction. The socket must already be non-blocking, or send
// and recv could block past the deadline.
class WinsockConnection final : public Connection {
 public:
  explicit WinsockConnection(SOCKET socket) : socket_(socket) {}
  ~WinsockConnection() override { closesocket(socket_); }

  IoResult send_all(std::string_view bytes, std::chrono::milliseconds timeout) override {
    return loops_.send_all(bytes, timeout);
  }
  IoResult receive(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override {
    return loops_.receive(buffer, capacity, timeout);
  }

  // The calls the shared loops run.
  bool wait(bool writable, Clock::time_point deadline, int& error) {
    return wait_ready(socket_, writable ? POLLWRNORM : POLLRDNORM, deadline, error);
  }
  long long send_some(const char* data, std::size_t size) { return send(socket_, data, static_cast<int>(size), 0); }
  long long receive_some(char* buffer, std::size_t size) { return recv(socket_, buffer, static_cast<int>(size), 0); }
  int last_error() const { return WSAGetLastError(); }
  // On a non-blocking socket this code only means that nothing could be moved yet.
  bool retry(int error) const { return error == WSAEWOULDBLOCK; }
  bool timed_out(int error) const { return error == WSAETIMEDOUT; }

 private:
  const SOCKET socket_;
  ConnectionLoops<WinsockConnection> loops_{*this};
};

class WinsockSockets final : public Sockets {
 public:
  std::unique_ptr<Connection> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout,
                                               std::string& error) override {
    start_winsock();
    // The flag keeps child processes from inheriting the socket, which would hold the connection
    // open after closesocket here.
    SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
      error = os_error_text(WSAGetLastError());
      return nullptr;
    }
    u_long non_blocking = 1;
    ioctlsocket(socket, FIONBIO, &non_blocking);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int code = 0;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
      code = WSAGetLastError();
      // The usual answer of a non-blocking connect: the attempt goes on, and the socket becomes
      // writable once it succeeds. Any other code is a final failure.
      if (code == WSAEWOULDBLOCK) {
        code = 0;
        WSAPOLLFD entry{socket, POLLWRNORM, 0};
        const int got = WSAPoll(&entry, 1, static_cast<int>(timeout.count()));
        if (got == 0) code = WSAETIMEDOUT;
        else if (got < 0) code = WSAGetLastError();
        else if (entry.revents & (POLLERR | POLLHUP)) {
          // The poll tells only that the attempt failed; SO_ERROR holds the reason and is written
          // into `code`. If it reads 0, a refused connection is reported, so that the failed
          // socket is not returned as connected.
          int length = sizeof code;
          getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &length);
          if (code == 0) code = WSAECONNREFUSED;
        }
      }
    }
    if (code != 0) {
      // `code` was saved before this call, which may change the last Winsock error.
      closesocket(socket);
      error = os_error_text(code);
      return nullptr;
    }
    return std::make_unique<WinsockConnection>(socket);
  }
};

}  // namespace

std::unique_ptr<Sockets> system_sockets() { return std::make_unique<WinsockSockets>(); }

}  // namespace quarnel::platform
