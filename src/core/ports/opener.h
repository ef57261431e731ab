#pragma once

#include <optional>
#include <string>

namespace quarnel {

// Hands a URL or a file to the operating system; returns an error text on failure.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual std::optional<std::string> open_url(const std::string& url) = 0;
  virtual std::optional<std::string> show_in_folder(const std::string& path) = 0;
  // Opens a folder in the system's file browser.
  virtual std::optional<std::string> open_folder(const std::string& path) = 0;
};

}  // namespace quarnel
