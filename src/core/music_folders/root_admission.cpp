/*
 * Judges whether a folder may become a music folder, from two independent sides: the record of
 * what the dialog handed out, guarded by its own mutex, and a refusal test on the canonical path.
 * A folder the user did choose can thus still be refused.
 */
#include "core/music_folders/root_admission.h"

#include "core/file_access/gated_operations.h"
#include "core/paths/path_text.h"

namespace quarnel {

void FolderChoices::remember(std::string_view folder_text) {
  std::lock_guard lock(mutex_);
  keys_.insert(path_key(folder_text));
}

bool FolderChoices::handed(std::string_view folder_text) const {
  std::lock_guard lock(mutex_);
  return keys_.count(path_key(folder_text)) > 0;
}

namespace {

FileResult<std::uint32_t> volume_of(FileGate& gate, const std::filesystem::path& folder) {
  return gate.run(folder, gate_op::directory_metadata, false, [&]() -> FileResult<std::uint32_t> {
    platform::FileIdentity identity;
    if (auto error = platform::file_identity(folder, identity)) return failure(FileFailure::os(*error));
    return identity.volume;
  });
}

// A folder on another volume than its parent is that volume's top (a mount point,
// or a volume mounted in a folder); an unreadable parent counts as one.
bool is_whole_volume(FileGate& gate, const std::filesystem::path& canonical) {
  if (!canonical.has_relative_path()) return true;  // "/", "D:\", "\\server\share\"
  const auto folder = volume_of(gate, canonical);
  const auto parent = volume_of(gate, canonical.parent_path());
  // If "D:\Music" and "D:\" both report volume 7, the folder is ordinary; if "D:\Music" reports 9,
  // another volume is mounted there and it is refused.
  return !folder || !parent || *folder != *parent;
}

bool holds_own_folder(const std::filesystem::path& canonical, std::span<const std::filesystem::path> own_folders) {
  const std::string root = path_to_string(canonical);
  for (const auto& own : own_folders) {
    if (own.empty()) continue;
    std::error_code error;
    // Resolves the part of the path that exists, so a data folder not yet created can still be
    // compared.
    auto resolved = std::filesystem::weakly_canonical(own, error);
    if (error) resolved = own;
    // Root "C:\Users" is refused when a data folder is "C:\Users\me\Data".
    if (lies_at_or_below(path_to_string(resolved), root)) return true;
  }
  return false;
}

}  // namespace

bool refused_music_root(FileGate& gate, const std::filesystem::path& canonical,
                        std::span<const std::filesystem::path> own_folders) {
  return is_whole_volume(gate, canonical) || holds_own_folder(canonical, own_folders);
}

}  // namespace quarnel
