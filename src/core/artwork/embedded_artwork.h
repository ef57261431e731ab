#pragma once

#include <filesystem>
#include <string>

#include "core/artwork/container_readers.h"
#include "core/file_access/file_gate.h"
#include "core/records/result.h"

namespace quarnel {

struct ArtworkPath {
  std::filesystem::path canonical;
  std::string extension;  // lower case, without the dot
};

// The checks an audio path passes before its cover is read: absolute, outside the
// system folders, canonical inside the canonical `root`, a non-empty regular audio
// file whose container can carry a cover. The first failing check answers its text.
Result<ArtworkPath> embedded_artwork_for_path(FileGate& gate, const std::filesystem::path& root,
                                              const std::string& path);

// Opens the checked file through the gate and reads its cover.
PictureRead extract_embedded_artwork(FileGate& gate, const ArtworkPath& path);

}  // namespace quarnel
