#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// An http or https address as the URL standard parses it: tabs and line feeds
// dropped, backslashes read as slashes, the host percent-decoded and lower-cased,
// a default port dropped, dot segments resolved.
struct WebUrl {
  std::string scheme;  // "http" or "https"
  std::string username;
  std::string password;
  std::string host;
  std::optional<std::uint16_t> port;  // only a port that is not the scheme's default
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  std::string href() const;  // the normalised form
};

// nullopt when `input` is not an absolute http or https address.
std::optional<WebUrl> parse_web_url(std::string_view input);

// application/x-www-form-urlencoded: a blank becomes "+", letters, digits and
// "*-._" stay, every other byte of the UTF-8 text is percent-encoded.
std::string form_urlencode(std::string_view text);

// The first value named `name` in a query string, "+" read as a blank and percent-decoded.
std::optional<std::string> first_query_value(std::string_view query, std::string_view name);

}  // namespace quarnel
