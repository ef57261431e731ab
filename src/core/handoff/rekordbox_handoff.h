#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/dispatch/answer.h"
#include "core/ports/captured_processes.h"
#include "core/records/result.h"

namespace quarnel {

class Dispatcher;

// The one way the handoff reaches a process, set at start-up.
struct HandoffProcesses {
  std::shared_ptr<CapturedProcesses> processes;
};

// Control characters out, white space collapsed, at most 220 characters.
Result<std::string> validate_rekordbox_query(std::string_view query);
// One of the streaming services rekordbox can search, else "streaming" (the collection).
std::string normalize_handoff_provider(const std::optional<std::string>& provider);
std::string handoff_provider_label(const std::string& key);

// PowerShell under the system root; none when the root is unknown or the program is not there.
std::optional<std::filesystem::path> powershell_program(const std::optional<std::string>& system_root);

// Cleans the texts, runs the script and reads its outcome.
Answer rekordbox_search_handoff(CapturedProcesses& processes, const std::optional<std::string>& system_root,
                                std::string_view query, const std::optional<std::string>& provider);

// The UI Automation script, carried as text.
std::string_view rekordbox_search_script();

void bind_rekordbox_handoff_command(Dispatcher& dispatcher);

}  // namespace quarnel
