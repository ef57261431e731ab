#include "core/artwork/embedded_artwork.h"

#include <algorithm>
#include <array>

#include "core/file_access/gated_operations.h"
#include "core/paths/path_text.h"

namespace quarnel {

namespace {

constexpr const char* kSystemDirectory = "VEXMORA_SYSTEM_DIRECTORY_EXCLUDED";
constexpr std::array<std::string_view, 10> kCoverContainers = {"mp3",  "aac",  "wav",  "wave", "aif",
                                                               "aiff", "aifc", "flac", "m4a",  "mp4"};

std::string lower_extension(const std::filesystem::path& path) {
  std::string extension = path_to_string(path.extension());
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return extension;
}

}  // namespace

Result<ArtworkPath> embedded_artwork_for_path(FileGate& gate, const std::filesystem::path& root,
                                              const std::string& path) {
  const std::filesystem::path requested = path_from_text(path);
  if (!requested.is_absolute()) return failure("Un chemin audio absolu est obligatoire.");
  if (is_system_directory_path(path)) return failure(kSystemDirectory);
  auto canonical_root = gated_canonical(gate, root, gate_op::canonicalize, false);
  if (!canonical_root) return failure("Dossier musical indisponible.");
  auto canonical = gated_canonical(gate, requested, gate_op::canonicalize, false);
  if (!canonical) return failure(path_to_string(requested) + " : " + canonical.error().text);
  const std::string canonical_text = path_to_string(*canonical);
  if (is_system_directory_path(canonical_text)) return failure(kSystemDirectory);
  if (!lies_at_or_below(canonical_text, path_to_string(*canonical_root)))
    return failure("Ce fichier est hors du dossier musical autorisé par Quarnel.");

  auto entry = gated_metadata(gate, *canonical, gate_op::metadata, false);
  if (!entry) return failure(entry.error().text);
  if (entry->is_directory || entry->is_name_surrogate || !is_audio_extension(canonical_text))
    return failure("Ce chemin ne désigne pas un fichier audio pris en charge.");
  std::string extension = lower_extension(*canonical);
  if (std::find(kCoverContainers.begin(), kCoverContainers.end(), extension) == kCoverContainers.end())
    return failure("Pochette embarquée non prise en charge pour ce format.");
  // Read again: the file may have changed since the first look.
  auto current = gated_metadata(gate, *canonical, gate_op::metadata, false);
  if (!current) return failure(current.error().text);
  if (current->size == 0) return failure("Ce fichier audio est vide.");
  return ArtworkPath{std::move(*canonical), std::move(extension)};
}

PictureRead extract_embedded_artwork(FileGate& gate, const ArtworkPath& path) {
  auto opened = file_gate_artwork_open(gate, path.canonical);
  if (!opened) return failure(opened.error().text);
  GatedArtworkSource file(gate, std::move(*opened));
  return read_picture_for_extension(file, path.extension);
}

}  // namespace quarnel
