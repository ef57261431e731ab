#include "core/app/command_bindings.h"

#include "core/app/close_commands.h"
#include "core/music_folders/music_folder_commands.h"

namespace quarnel {

void bind_commands(Dispatcher& dispatcher) {
  bind_close_commands(dispatcher);
  bind_music_folder_commands(dispatcher);
}

}  // namespace quarnel
