#pragma once

namespace quarnel {

class Dispatcher;

// Binds the commands that open, focus, pin, place and close the LIVE windows.
void bind_live_window_commands(Dispatcher& dispatcher);

}  // namespace quarnel
