#include <fstream>
#include <sstream>

#include "platform/volumes.h"

namespace quarnel::platform {

std::optional<std::string> read_mount_table() {
  std::ifstream table("/proc/self/mounts");
  if (!table) return std::nullopt;
  std::ostringstream text;
  text << table.rdbuf();
  return text.str();
}

bool is_remote_drive(const std::string&) { return false; }

}  // namespace quarnel::platform
