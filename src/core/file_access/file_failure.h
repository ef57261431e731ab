#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace quarnel {

// What a file-system access or the file gate answers on failure: a standard kind
// name, the operating system's error number when the system reported it, and
// the text shown to the user.
struct FileFailure {
  std::string kind;
  std::optional<std::int32_t> raw_os_error;
  std::string text;

  // A failure reported by the operating system: kind and text follow from the code.
  static FileFailure os(int code);
  static FileFailure from(const std::error_code& error);
  // A failure made by the program itself, with its exact text.
  static FileFailure program(std::string kind, std::string text) {
    return {std::move(kind), std::nullopt, std::move(text)};
  }
};

}  // namespace quarnel
