/*
 * Asks Windows for the type of a drive root to recognise network drives, and reports no mount
 * table.
 */
#include <windows.h>

#include "platform/volumes.h"

namespace quarnel::platform {

std::optional<std::string> read_mount_table() { return std::nullopt; }

bool is_remote_drive(const std::string& drive_root) {
  const std::wstring wide(drive_root.begin(), drive_root.end());
  return ::GetDriveTypeW(wide.c_str()) == DRIVE_REMOTE;
}

}  // namespace quarnel::platform
