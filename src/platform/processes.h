#pragma once

#include <cstdint>
#include <memory>

#include "core/ports/captured_processes.h"
#include "core/ports/child_processes.h"
#include "core/ports/process_list.h"

namespace quarnel::platform {

// Children without a console window, standard input piped, output appended to a log.
std::unique_ptr<ChildProcesses> system_child_processes();

// The running processes, one `"name","pid"` line each (tasklist on Windows, /proc here).
std::unique_ptr<ProcessLister> system_process_lister();

// Children run to their end with both outputs captured, without a console window.
std::unique_ptr<CapturedProcesses> system_captured_processes();

}  // namespace quarnel::platform
