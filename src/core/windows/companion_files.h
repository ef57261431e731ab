#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/records/result.h"
#include "core/records/stored_records.h"

namespace quarnel {

// The preference and geometry files of the two companion windows, in the
// application data folder. Computing a path refuses other labels with
// "Fenêtre Companion invalide" and creates the folder with its parents.
Result<std::filesystem::path> companion_prefs_path(const std::filesystem::path& app_data, const std::string& label);
Result<std::filesystem::path> companion_geometry_path(const std::filesystem::path& app_data, const std::string& label);
// The older Dazivaver UZEZ window file, only ever deleted.
Result<std::filesystem::path> legacy_live_window_path(const std::filesystem::path& app_data);

// The stored pin flag; true whenever the file or its folder cannot be read or parsed.
bool load_window_pinned(const std::filesystem::path& app_data, const std::string& label);
std::optional<CompanionGeometry> load_window_geometry(const std::filesystem::path& app_data, const std::string& label);

std::string write_live_window_prefs(const LiveWindowPrefs& prefs);
std::string write_companion_geometry(const CompanionGeometry& geometry);

// Writes a whole file, replacing what was there; the system's error text on failure.
std::optional<std::string> write_whole_file(const std::filesystem::path& path, const std::string& text);

}  // namespace quarnel
