#include "core/bridge/loopback_http.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace quarnel {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMaxHeadBytes = 16 * 1024;
constexpr const char* kTimedOut = "operation timed out";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> parse_number(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    if (value >
        (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(digit)) / static_cast<unsigned>(base))
      return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  return value;
}

// Reads from the connection into a buffer under one deadline for the whole request.
class Reader {
 public:
  Reader(Connection& connection, Timing& timing, std::chrono::steady_clock::time_point deadline)
      : connection_(connection), timing_(timing), deadline_(deadline) {}

  // Appends what arrives next; false at the end of the stream or on a failure (see error()).
  bool more() {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - timing_.now());
    if (left <= 0ms) return fail(kTimedOut);
    char chunk[16 * 1024];
    const IoResult got = connection_.receive(chunk, sizeof chunk, left);
    switch (got.status) {
      case IoStatus::Done: buffer.append(chunk, got.bytes); return true;
      case IoStatus::PeerClosed: closed_ = true; return false;
      case IoStatus::TimedOut: return fail(kTimedOut);
      case IoStatus::Failed: return fail(got.error);
    }
    return false;
  }
  bool closed() const { return closed_; }
  const std::string& error() const { return error_; }

  std::string buffer;

 private:
  bool fail(std::string text) {
    error_ = std::move(text);
    return false;
  }
  Connection& connection_;
  Timing& timing_;
  const std::chrono::steady_clock::time_point deadline_;
  bool closed_ = false;
  std::string error_;
};

struct Head {
  int status = 0;
  std::optional<std::uint64_t> length;
  bool chunked = false;
};

// Parses the status line and headers of `text` (without the blank line); an error text on failure.
std::optional<std::string> parse_head(std::string_view text, Head& head) {
  const auto line_end = text.find("\r\n");
  const std::string_view status_line = text.substr(0, line_end);
  if (status_line.size() < 12 || status_line.substr(0, 7) != "HTTP/1." || status_line[8] != ' ' ||
      (status_line.size() > 12 && status_line[12] != ' '))
    return "invalid HTTP status line";
  auto code = parse_number(status_line.substr(9, 3), 10);
  if (!code || *code < 100) return "invalid HTTP status code";
  head.status = static_cast<int>(*code);

  std::string_view rest = line_end == std::string_view::npos ? std::string_view() : text.substr(line_end + 2);
  while (!rest.empty()) {
    const auto end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return "invalid HTTP header";
    const std::string name = lower(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    if (name == "content-length") {
      auto length = parse_number(value, 10);
      if (!length || (head.length && *head.length != *length)) return "invalid content-length header";
      head.length = length;
    } else if (name == "transfer-encoding") {
      const std::string coding = lower(value);
      if (coding.size() >= 7 && coding.compare(coding.size() - 7, 7, "chunked") == 0) head.chunked = true;
    }
  }
  if (head.chunked) head.length.reset();
  return std::nullopt;
}

HttpResult failure(HttpResult::Failure kind, std::string error = {}) {
  HttpResult result;
  result.failure = kind;
  result.error = std::move(error);
  return result;
}

// Reads a chunked body from `reader.buffer` onwards into `body`.
HttpResult read_chunked(Reader& reader, HttpResult result, std::size_t max_body) {
  std::size_t at = 0;
  auto need_line = [&](std::size_t& line_end) {
    while ((line_end = reader.buffer.find("\r\n", at)) == std::string::npos)
      if (!reader.more()) return false;
    return true;
  };
  auto need_bytes = [&](std::size_t count) {
    while (reader.buffer.size() - at < count)
      if (!reader.more()) return false;
    return true;
  };
  auto body_failure = [&](const char* what) {
    return failure(HttpResult::Failure::Body, reader.error().empty() ? what : reader.error());
  };
  for (;;) {
    std::size_t line_end;
    if (!need_line(line_end)) return body_failure("connection closed inside a chunked body");
    std::string_view size_text = std::string_view(reader.buffer).substr(at, line_end - at);
    size_text = trim(size_text.substr(0, size_text.find(';')));
    auto size = parse_number(size_text, 16);
    if (!size) return failure(HttpResult::Failure::Body, "invalid chunk size line");
    at = line_end + 2;
    if (*size == 0) return result;  // trailers are not read: the connection closes anyway
    if (*size > max_body - result.body.size()) return failure(HttpResult::Failure::BodyTooLong);
    if (!need_bytes(static_cast<std::size_t>(*size) + 2)) return body_failure("connection closed inside a chunk");
    result.body.append(reader.buffer, at, static_cast<std::size_t>(*size));
    at += static_cast<std::size_t>(*size);
    if (reader.buffer.compare(at, 2, "\r\n") != 0) return failure(HttpResult::Failure::Body, "invalid chunk end");
    at += 2;
    // Drop what was consumed so a long body does not keep its framing twice.
    reader.buffer.erase(0, at);
    at = 0;
  }
}

}  // namespace

HttpResult loopback_http(Sockets& sockets, Timing& timing, const HttpRequest& request) {
  const auto deadline = timing.now() + request.total_timeout;
  std::string error;
  auto connection =
      sockets.connect_loopback(request.port, std::min(request.connect_timeout, request.total_timeout), error);
  if (!connection) return failure(HttpResult::Failure::Transport, error);

  std::string text;
  text.append(request.method).append(" ").append(request.path).append(" HTTP/1.1\r\n");
  text.append("Host: 127.0.0.1:").append(std::to_string(request.port)).append("\r\n");
  if (request.method == "POST") text.append("Content-Length: 0\r\n");
  text.append("Connection: close\r\n\r\n");
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - timing.now());
  if (left <= 0ms) return failure(HttpResult::Failure::Transport, kTimedOut);
  const IoResult sent = connection->send_all(text, left);
  if (sent.status != IoStatus::Done)
    return failure(HttpResult::Failure::Transport, sent.status == IoStatus::TimedOut ? kTimedOut : sent.error);

  Reader reader(*connection, timing, deadline);
  std::size_t head_end;
  while ((head_end = reader.buffer.find("\r\n\r\n")) == std::string::npos) {
    if (reader.buffer.size() > kMaxHeadBytes) return failure(HttpResult::Failure::Transport, "response head too large");
    if (!reader.more())
      return failure(HttpResult::Failure::Transport,
                     reader.error().empty() ? "connection closed before the response head ended" : reader.error());
  }
  Head head;
  if (auto invalid = parse_head(std::string_view(reader.buffer).substr(0, head_end), head))
    return failure(HttpResult::Failure::Transport, *invalid);
  reader.buffer.erase(0, head_end + 4);

  HttpResult result;
  result.status = head.status;
  if (request.body_only_on_success && (head.status < 200 || head.status > 299)) return result;
  if (head.length && *head.length > request.max_body) return failure(HttpResult::Failure::DeclaredTooLong);
  if (head.chunked) return read_chunked(reader, std::move(result), request.max_body);

  for (;;) {
    const std::size_t wanted = head.length ? static_cast<std::size_t>(*head.length) : request.max_body + 1;
    if (reader.buffer.size() >= wanted) break;
    if (!reader.more()) {
      if (!reader.error().empty()) return failure(HttpResult::Failure::Body, reader.error());
      if (head.length)
        return failure(HttpResult::Failure::Body, "connection closed before the body ended (" +
                                                      std::to_string(reader.buffer.size()) + " of " +
                                                      std::to_string(*head.length) + " bytes)");
      break;
    }
  }
  if (head.length) reader.buffer.resize(static_cast<std::size_t>(*head.length));
  if (reader.buffer.size() > request.max_body) return failure(HttpResult::Failure::BodyTooLong);
  result.body = std::move(reader.buffer);
  return result;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 418: return "I'm a teapot";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 425: return "Too Early";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return {};
  }
}

}  // namespace quarnel
