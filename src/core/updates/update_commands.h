#pragma once

namespace quarnel {

class Dispatcher;

// Binds native_update_check and native_update_install.
void bind_update_commands(Dispatcher& dispatcher);

}  // namespace quarnel
