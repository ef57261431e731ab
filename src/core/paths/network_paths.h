#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/track_drag.h"

namespace quarnel {

// File-system types of network mounts. Plain "fuse" says nothing: only its subtype
// ("fuse.sshfs") tells a network mount from a local one.
bool is_network_filesystem_type(std::string_view type);

// The file-system type of the mount holding `path`, from a mount table in the
// "/proc/self/mounts" form (the longest mount point wins); none when no line holds it.
std::optional<std::string> mount_type_for(std::string_view table, std::string_view path);

// POSIX paths: the mount table decides; an unreadable table counts as local.
std::unique_ptr<NetworkVolumes> mount_table_volumes(std::function<std::optional<std::string>()> read_table);
// Drive-letter paths: shares and anything without a drive letter are network; a
// lettered drive asks `drive_is_remote` ("X:\").
std::unique_ptr<NetworkVolumes> drive_letter_volumes(std::function<bool(const std::string& drive)> drive_is_remote);

// The volumes of this system.
std::unique_ptr<NetworkVolumes> system_network_volumes();

}  // namespace quarnel
