#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quarnel {

enum class IoStatus { Done, PeerClosed, TimedOut, Failed };

struct IoResult {
  IoStatus status = IoStatus::Done;
  std::size_t bytes = 0;
  std::string error;  // the system's text for Failed
};

// One TCP connection; closed on destruction.
class Connection {
 public:
  virtual ~Connection() = default;
  // Sends every byte or fails; the time-out covers the whole send.
  virtual IoResult send_all(std::string_view bytes, std::chrono::milliseconds timeout) = 0;
  // Reads what is there, waiting at most `timeout`; PeerClosed at the end of the stream.
  virtual IoResult receive(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) = 0;
};

// TCP to 127.0.0.1 only, never through a proxy.
class Sockets {
 public:
  virtual ~Sockets() = default;
  // Null with `error` set when nothing accepted in time.
  virtual std::unique_ptr<Connection> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout,
                                                       std::string& error) = 0;
};

}  // namespace quarnel
