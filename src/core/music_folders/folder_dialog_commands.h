#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

class Dispatcher;
struct HostServices;

inline constexpr std::size_t kDialogTitleScalars = 160;

// The first `count` Unicode scalar values of a UTF-8 text.
std::string leading_scalars(std::string_view text, std::size_t count);

// The host's folder dialog: the chosen folder as text, remembered (with its canonical
// form) as handed to a page, or nothing when the user cancelled.
std::optional<std::string> select_folder_job(HostServices& services, const std::string& title);

// Binds native_select_music_directory: the host's folder dialog, whose answer the
// page may then add as a music folder.
void bind_folder_dialog_commands(Dispatcher& dispatcher);

}  // namespace quarnel
