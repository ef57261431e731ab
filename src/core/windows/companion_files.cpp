/*
 * Maps companion window labels to files in the application data folder, and reads and writes what
 * those files hold. The load functions go from label to path to bytes to parsed record and fall
 * back to a default at the first step that fails. The write functions for records only build text;
 * write_whole_file puts it on disk.
 */
#include "core/windows/companion_files.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "core/file_access/settings_files.h"
#include "platform/files.h"

namespace quarnel {

namespace {

// A folder that already exists is not an error, so this can run on each path request, including
// those made only to read.
Result<std::filesystem::path> in_app_data(const std::filesystem::path& app_data, const std::string& name) {
  std::error_code error;
  std::filesystem::create_directories(app_data, error);
  if (error) return failure(error.message());
  return app_data / name;
}

// Doubles as the list of accepted labels: no name here means the label is refused in both path
// functions.
std::optional<std::string> prefs_name(const std::string& label) {
  if (label == "live-float") return "live-floating-prefs.json";
  if (label == "live-coach") return "mix-coach-prefs.json";
  return std::nullopt;
}

}  // namespace

Result<std::filesystem::path> companion_prefs_path(const std::filesystem::path& app_data, const std::string& label) {
  const auto name = prefs_name(label);
  if (!name) return failure("Fenêtre Companion invalide");
  return in_app_data(app_data, *name);
}

Result<std::filesystem::path> companion_geometry_path(const std::filesystem::path& app_data, const std::string& label) {
  // The label becomes part of the file name below, so unknown ones must stop here. "live-coach"
  // gives "live-coach-geometry-physical-v2.json".
  if (!prefs_name(label)) return failure("Fenêtre Companion invalide");
  return in_app_data(app_data, label + "-geometry-physical-v2.json");
}

Result<std::filesystem::path> legacy_live_window_path(const std::filesystem::path& app_data) {
  return in_app_data(app_data, "live-floating-window.json");
}

bool load_window_pinned(const std::filesystem::path& app_data, const std::string& label) {
  const auto path = companion_prefs_path(app_data, label);
  if (!path) return true;
  const auto bytes = read_file_bytes(*path);
  if (!bytes) return true;
  const auto prefs = read_live_window_prefs(*bytes);
  return prefs ? prefs->pinned : true;
}

std::optional<CompanionGeometry> load_window_geometry(const std::filesystem::path& app_data, const std::string& label) {
  const auto path = companion_geometry_path(app_data, label);
  if (!path) return std::nullopt;
  const auto bytes = read_file_bytes(*path);
  if (!bytes) return std::nullopt;
  auto geometry = read_companion_geometry(*bytes);
  if (!geometry) return std::nullopt;
  return *geometry;
}

std::string write_live_window_prefs(const LiveWindowPrefs& prefs) {
  return prefs.pinned ? R"({"pinned":true})" : R"({"pinned":false})";
}

std::string write_companion_geometry(const CompanionGeometry& geometry) {
  // ordered_json keeps the insertion order; the plain json type would sort the keys by name and
  // put "height" first.
  nlohmann::ordered_json record;
  record["x"] = geometry.x;
  record["y"] = geometry.y;
  record["width"] = geometry.width;
  record["height"] = geometry.height;
  record["scale_factor"] = geometry.scale_factor;
  return record.dump();
}

std::optional<std::string> write_whole_file(const std::filesystem::path& path, const std::string& text) {
  if (auto error = platform::write_file_synced(path, text)) return platform::os_error_text(*error);
  return std::nullopt;
}

}  // namespace quarnel
