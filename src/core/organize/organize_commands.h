#pragma once

#include <filesystem>
#include <vector>

namespace quarnel {

class Dispatcher;
struct SavedFolderPlace;

// The canonical music folders sorted files may come from: the saved folder and
// its reachable extra folders.
std::vector<std::filesystem::path> organize_music_roots(const SavedFolderPlace& place);

// Binds native_organize_choose_root, native_organize_run, native_organize_cancel
// and native_organize_undo.
void bind_organize_commands(Dispatcher& dispatcher);

}  // namespace quarnel
