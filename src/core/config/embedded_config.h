#pragma once

#include <span>
#include <string_view>

namespace quarnel {

// A file of config/, by its path relative to that folder ("capabilities/main-capability.json").
struct EmbeddedConfigFile {
  std::string_view name;
  std::string_view text;
};

std::span<const EmbeddedConfigFile> embedded_config_files();

// The text of one embedded file; throws std::out_of_range when there is none.
std::string_view embedded_config(std::string_view name);

}  // namespace quarnel
