#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/records/result.h"

namespace quarnel {

struct CapturedCommand {
  std::filesystem::path program;  // a full path, never looked up on the search path
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> added_environment;  // on top of the host's own
};

struct CapturedRun {
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// Runs a child without a console window to its end, capturing both outputs; the
// failure is the system's text when it cannot be started or waited for.
class CapturedProcesses {
 public:
  virtual ~CapturedProcesses() = default;
  virtual Result<CapturedRun> run(const CapturedCommand& command) = 0;
};

}  // namespace quarnel
