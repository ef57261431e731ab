/*
 * Finds a compiled-in configuration file by its exact name with a linear scan, and throws when
 * none matches.
 */
#include "core/config/embedded_config.h"

#include <stdexcept>
#include <string>

namespace quarnel {

std::string_view embedded_config(std::string_view name) {
  for (const auto& file : embedded_config_files())
    if (file.name == name) return file.text;
  throw std::out_of_range("no embedded configuration file: " + std::string(name));
}

}  // namespace quarnel
