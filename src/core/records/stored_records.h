#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/command_records.h"
#include "core/records/result.h"

namespace quarnel {

// "selected_music_folder.json"
struct SavedFolder {
  std::uint8_t schema = 1;
  std::string root;
  std::vector<std::string> extra;
};

struct LiveWindowPrefs {
  bool pinned = false;
};

struct CompanionGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale_factor = 1.0;
};

// The integrity envelope of a per-folder index file.
struct Envelope {
  std::uint32_t schema = 0;
  std::string sha256;
  std::string payload;
};

// The listing kept inside an index file's payload.
struct Manifest {
  std::uint32_t schema = 0;
  std::string root;
  std::string identity;
  std::uint64_t saved_at_ms = 0;
  std::vector<MusicEntry> files;
  std::uint64_t visited = 0;
  std::uint64_t unreadable = 0;
  bool truncated = false;
  std::uint64_t excluded_directories = 0;
  std::uint64_t pending = 0;
  std::vector<std::string> pending_paths;
};

// An organiser run's journal; its operations are OrganizeOperation records.
struct Journal {
  std::uint32_t version = 0;
  std::string mode;
  std::string root;
  std::uint64_t created_ms = 0;
  std::vector<OrganizeOperation> ops;
  bool undone = false;
};

// "xml-source-r14616.json"
struct XmlSource {
  std::uint8_t schema = 0;
  std::string path;
};

// One element of the organiser's `items` argument.
struct OrganizeItem {
  std::string track_id;
  std::string location;
  std::string folder;
};

// Strict readers of the records the host stores: exactly the record or the
// reader's failure text (with its position for texts read from bytes).
Result<SavedFolder> read_saved_folder(std::string_view bytes);
Result<LiveWindowPrefs> read_live_window_prefs(std::string_view bytes);
Result<CompanionGeometry> read_companion_geometry(std::string_view bytes);
Result<Envelope> read_envelope(std::string_view bytes);
Result<Manifest> read_manifest(std::string_view bytes);
Result<Journal> read_journal(std::string_view bytes);
Result<XmlSource> read_xml_source(std::string_view bytes);
Result<OrganizeItem> read_organize_item(const nlohmann::json& value);

}  // namespace quarnel
