#pragma once

#include <filesystem>
#include <optional>

namespace quarnel {

// "manual-export-location.json" in the application data folder: one JSON string,
// the folder of the last successful export.
std::filesystem::path export_location_file(const std::filesystem::path& app_data);

// The remembered folder, when the file holds exactly one JSON string naming a
// folder that still exists; nothing otherwise.
std::optional<std::filesystem::path> remembered_export_folder(const std::filesystem::path& app_data);

// Remembers the folder; a failure only costs the suggestion of the next dialog.
void remember_export_folder(const std::filesystem::path& app_data, const std::filesystem::path& folder);

}  // namespace quarnel
