/*
 * Tells whether a path lies on a network volume, in one of two ways. On Windows rules the drive
 * letter is looked up and other forms count as network. Elsewhere the mount table is searched for
 * the deepest mount point holding the path, and its filesystem type is compared with known network
 * types. Both ways get their system data through a function passed in, which is called again for
 * each query that needs it.
 */
#include "core/paths/network_paths.h"

#include <array>
#include <cctype>
#include <sstream>

#include "platform/platform.h"
#include "platform/volumes.h"

namespace quarnel {

namespace {

// The mount table writes blanks and other bytes of a mount point as "\ooo".
std::string unescaped_mount_point(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      // Only three octal digits form an escape: "\040" is 4 * 8 = 32, a blank. Other backslashes
      // are kept as they are.
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        out.push_back(static_cast<char>(std::stoi(std::string(digits), nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// The match must end at a component boundary, so "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab". The
// root needs its own case, because its slash is already the boundary.
bool holds(std::string_view mount_point, std::string_view path) {
  if (mount_point == "/") return !path.empty() && path.front() == '/';
  return path.substr(0, mount_point.size()) == mount_point &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

// Treats a path as local when the table can't be read or no mount point holds it. The table is
// read anew for each query, so later mounts are noticed.
class MountTableVolumes final : public NetworkVolumes {
 public:
  explicit MountTableVolumes(std::function<std::optional<std::string>()> read_table)
      : read_table_(std::move(read_table)) {}
  bool is_network(const std::string& plain_path) const override {
    const auto table = read_table_();
    if (!table) return false;
    const auto type = mount_type_for(*table, plain_path);
    return type && is_network_filesystem_type(*type);
  }

 private:
  std::function<std::optional<std::string>()> read_table_;
};

class DriveLetterVolumes final : public NetworkVolumes {
 public:
  explicit DriveLetterVolumes(std::function<bool(const std::string&)> drive_is_remote)
      : drive_is_remote_(std::move(drive_is_remote)) {}
  bool is_network(const std::string& plain_path) const override {
    // Unlike the mount table way, this one answers network when in doubt: for "\\server\share",
    // for texts too short to hold a drive, and for those without a letter and colon. The length
    // test also guards the two index reads below.
    if (plain_path.size() < 2 || plain_path.rfind("\\\\", 0) == 0) return true;
    // isalpha and toupper are undefined for negative values, hence the unsigned char.
    const auto letter = static_cast<unsigned char>(plain_path[0]);
    if (!std::isalpha(letter) || plain_path[1] != ':') return true;
    // "c:\music" is asked about as "C:\".
    return drive_is_remote_(std::string(1, static_cast<char>(std::toupper(letter))) + ":\\");
  }

 private:
  std::function<bool(const std::string&)> drive_is_remote_;
};

}  // namespace

// Names must match exactly and in lower case. A FUSE mount is judged by what follows the prefix:
// "fuse.sshfs" is a network type, while plain "fuse" or an unlisted subtype is not.
bool is_network_filesystem_type(std::string_view type) {
  static constexpr std::array<std::string_view, 13> kNetwork{
      "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p", "davfs", "coda", "lustre"};
  static constexpr std::array<std::string_view, 8> kNetworkFuse{"sshfs",    "rclone",    "s3fs",   "gcsfuse",
                                                                "smbnetfs", "curlftpfs", "davfs2", "glusterfs"};
  for (const auto name : kNetwork)
    if (type == name) return true;
  constexpr std::string_view fuse = "fuse.";
  if (type.substr(0, fuse.size()) != fuse) return false;
  const std::string_view subtype = type.substr(fuse.size());
  for (const auto name : kNetworkFuse)
    if (subtype == name) return true;
  return false;
}

// The longest mount point wins, whatever the line order. With "/" on ext4 and "/mnt/nas" on nfs4,
// the path "/mnt/nas/a" matches both, and length 8 beats 1, giving nfs4.
std::optional<std::string> mount_type_for(std::string_view table, std::string_view path) {
  std::istringstream lines{std::string(table)};
  std::string line;
  std::optional<std::string> type;
  std::size_t best = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mount_point, mount_type;
    if (!(fields >> device >> mount_point >> mount_type)) continue;
    // Unescaped only after the line is split, since a decoded blank would break the field in two.
    const std::string point = unescaped_mount_point(mount_point);
    // A later line on the same point is mounted over the earlier one.
    if (holds(point, path) && point.size() >= best) {
      best = point.size();
      type = mount_type;
    }
  }
  return type;
}

std::unique_ptr<NetworkVolumes> mount_table_volumes(std::function<std::optional<std::string>()> read_table) {
  return std::make_unique<MountTableVolumes>(std::move(read_table));
}

std::unique_ptr<NetworkVolumes> drive_letter_volumes(std::function<bool(const std::string&)> drive_is_remote) {
  return std::make_unique<DriveLetterVolumes>(std::move(drive_is_remote));
}

// Anything but Windows path rules takes the mount table.
std::unique_ptr<NetworkVolumes> system_network_volumes() {
  if (platform::native_path_rules() == platform::PathRules::Windows)
    return drive_letter_volumes(platform::is_remote_drive);
  return mount_table_volumes(platform::read_mount_table);
}

}  // namespace quarnel
