#pragma once

#include <filesystem>

#include "core/music_folders/saved_folder.h"

namespace quarnel::testing_support {

// Writes `folder` as the saved setting in a child process that is killed right
// after `step`, and fails the test when the child ended any other way.
void write_and_die_after(const std::filesystem::path& app_data, const SavedFolder& folder, WriteStep step);

}  // namespace quarnel::testing_support
