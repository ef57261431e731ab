#pragma once

#include <optional>
#include <string>

#include "core/config/app_config.h"
#include "core/dispatch/answer.h"
#include "core/ports/opener.h"

namespace quarnel {

class Dispatcher;

// Each opens only addresses of its own kind; the answer is what was opened.
Answer open_listening_link(Opener& opener, const LinkSettings& links, const std::string& url);
Answer open_soundcloud(Opener& opener, const LinkSettings& links, const std::string& artist, const std::string& title,
                       const std::optional<std::string>& url);
Answer open_store_search(Opener& opener, const LinkSettings& links, const std::string& query);

void bind_link_commands(Dispatcher& dispatcher);

}  // namespace quarnel
