#pragma once

#include <memory>
#include <string_view>

#include "core/dispatch/answer.h"
#include "core/ports/process_list.h"
#include "core/records/command_records.h"

namespace quarnel {

class Dispatcher;

// The first process line naming a Serato DJ program, from a process list.
SeratoDetection find_serato(std::string_view listing);

// Lists the processes and answers the detection, or the lister's failure.
Answer detect_serato(ProcessLister& lister);

// The registered state object holding the system's process lister.
struct ProcessListSource {
  std::unique_ptr<ProcessLister> lister;
};

void bind_serato_command(Dispatcher& dispatcher);

}  // namespace quarnel
