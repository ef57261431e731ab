#include "core/app/close_commands.h"

#include "core/app/close_guard.h"
#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"

namespace quarnel {

void bind_close_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_close_prompt_shown", [](const CommandContext& context, const DecodedArgs&) {
    context.services.states.get<CloseGuard>().prompt_shown(context.services.clock.steady_now());
    return Answer::null_value();
  });
  dispatcher.bind("native_close_cancelled", [](const CommandContext& context, const DecodedArgs&) {
    context.services.states.get<CloseGuard>().cancelled();
    return Answer::null_value();
  });
  dispatcher.bind("native_confirm_close", [](const CommandContext& context, const DecodedArgs&) {
    HostServices& services = context.services;
    services.states.get<CloseGuard>().confirm();
    // Window work belongs to the event-loop thread; the close that follows passes the guard.
    Answer answer = Answer::null_value();
    services.main_thread.run_and_wait([&] {
      if (!services.windows.exists("main")) {
        answer = Answer::error("Fenêtre principale absente");
        return;
      }
      if (auto failure = services.windows.close("main")) answer = Answer::error(*failure);
    });
    return answer;
  });
}

}  // namespace quarnel
