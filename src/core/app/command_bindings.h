#pragma once

namespace quarnel {

class Dispatcher;

// The one place where each subsystem's command bodies are bound.
void bind_commands(Dispatcher& dispatcher);

}  // namespace quarnel
