#pragma once

namespace quarnel {

class Dispatcher;

// native_close_prompt_shown, native_close_cancelled, native_confirm_close.
void bind_close_commands(Dispatcher& dispatcher);

}  // namespace quarnel
