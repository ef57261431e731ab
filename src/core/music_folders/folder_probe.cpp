/*
 * Reduces the saved music folder to one state word and acts on it. The root's text goes through
 * the gate for metadata and then a listing; a failure at either step is turned into a word by
 * looking at the volume the folder lies on. A folder that answers is granted to the asset scope,
 * while one that does not sets the stale mark the scan state shares.
 */
#include "core/music_folders/folder_probe.h"

#include <cstdlib>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/config/test_settings.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/gated_operations.h"
#include "core/music_folders/music_scans.h"
#include "core/paths/path_text.h"
#include "core/records/record_writers.h"
#include "platform/error_mode.h"

namespace quarnel {

namespace {

// Text only, no disk access: "E:\Music" gives "E:\", and "\\nas\music\rock" gives "\\nas\music\".
// A server without a share, such as "\\nas", has no root.
std::optional<std::string> windows_volume_root(std::string_view path) {
  if (path.size() < 2) return std::nullopt;
  if (path[1] == ':') return std::string(path.substr(0, 2)) + "\\";
  if (path.substr(0, 2) != "\\\\") return std::nullopt;
  const std::string_view rest = path.substr(2);
  const std::size_t server_end = rest.find('\\');
  if (server_end == std::string_view::npos || server_end == 0) return std::nullopt;
  const std::string_view after = rest.substr(server_end + 1);
  const std::string_view share = after.substr(0, after.find('\\'));
  if (share.empty()) return std::nullopt;
  return "\\\\" + std::string(rest.substr(0, server_end)) + "\\" + std::string(share) + "\\";
}

// With the parent "/media/ana", "/media/ana/usb/rock" gives "/media/ana/usb". The parent itself
// has nothing below it and falls through to "/".
std::string posix_volume_root(std::string_view path, const std::vector<std::filesystem::path>& parents) {
  for (const auto& parent : parents) {
    const std::string parent_text = path_to_string(parent);
    auto below = relative_text_below(path, parent_text, PathRules::Posix);
    if (!below || below->empty()) continue;
    std::string root = parent_text;
    if (root.empty() || root.back() != '/') root += '/';
    return root + below->substr(0, below->find('/'));
  }
  return "/";
}

}  // namespace

std::vector<std::filesystem::path> removable_media_parents() {
  if (auto configured = read_test_settings().removable_media_parents) return *configured;
  const char* user = std::getenv("USER");
  const std::string name = user && *user ? user : "root";
  return {std::filesystem::path("/media") / name, std::filesystem::path("/run/media") / name, "/mnt"};
}

std::optional<std::string> volume_root_text(std::string_view path, const std::vector<std::filesystem::path>& parents,
                                            PathRules rules) {
  if (rules == PathRules::Windows) return windows_volume_root(path);
  return posix_volume_root(path, parents);
}

// Only a folder not found is worth a look at its volume. With "/media/ana/usb" gone,
// "/media/ana/usb/rock" is "offline"; a deleted "/home/ana/rock" is "missing", because "/" still
// answers.
std::string folder_state_for_error(std::string_view root, const FileFailure& failure,
                                   const std::vector<std::filesystem::path>& parents) {
  if (failure.kind == "PermissionDenied") return "denied";
  if (failure.kind != "NotFound") return "error";
  const auto volume = volume_root_text(root, parents);
  if (!volume) return "missing";
  platform::FileMetadata metadata;
  return platform::file_metadata(*volume, true, metadata) ? "offline" : "missing";
}

std::string probe_music_folder(FileGate& gate, std::string_view root,
                               const std::vector<std::filesystem::path>& parents) {
  if (is_system_directory_path(root)) return "denied";
  // Held until the return, so it also covers the volume lookup made for a failed step.
  const platform::QuietMediaErrors quiet;
  const std::filesystem::path folder{std::string(root)};
  auto metadata = gated_metadata(gate, folder, gate_op::directory_metadata, false);
  if (!metadata) return folder_state_for_error(root, metadata.error(), parents);
  // A plain file or a link standing at the path counts as "missing", whatever its volume says.
  if (!metadata->is_directory || metadata->is_name_surrogate) return "missing";
  auto listing = gated_open_listing(gate, folder, gate_op::probe_directory);
  if (!listing) return folder_state_for_error(root, listing.error(), parents);
  // A default-constructed iterator is the end, so a listing equal to it has no first entry.
  if (*listing == std::filesystem::directory_iterator()) return "empty";
  (void)gated_entry_outcome(gate, folder, {}, false);
  return "connected";
}

Result<FolderProbe> probe_saved_folder(const SavedFolderPlace& place, std::atomic<bool>& stale_mark,
                                       const std::vector<std::filesystem::path>& parents) {
  auto saved = load_saved_folder(place.app_data);
  if (!saved) return failure(saved.take_error());
  // Having no saved folder is an answer, not a failure, and leaves the stale mark alone.
  if (!saved->has_value()) return FolderProbe{false, false, std::nullopt, "none"};
  const std::string& root = (*saved)->root;
  const std::string state = probe_music_folder(place.gate, root, parents);
  // An empty folder still answered, so it is granted like a filled one.
  const bool connected = state == "connected" || state == "empty";
  if (connected) {
    if (auto canonical = canonical_music_root(place.gate, root))
      allow_folder_in_asset_scope(place.scope, root, *canonical);
  } else {
    stale_mark.store(true);
  }
  return FolderProbe{true, connected, root, state};
}

void bind_folder_probe_command(Dispatcher& dispatcher) {
  dispatcher.bind("native_probe_music_folder", [](const CommandContext& context, const DecodedArgs&) {
    HostServices& services = context.services;
    auto probe = probe_saved_folder({services.folders.app_data, services.file_gate, services.asset_scope},
                                    services.states.get<MusicScans>().stale, removable_media_parents());
    // An offline or missing folder is a normal JSON answer; the error path is for a saved setting
    // that could not be loaded.
    if (!probe) return Answer::error(probe.take_error());
    return Answer::json(folder_probe_body(*probe));
  });
}

}  // namespace quarnel
