#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarnel {

struct ChildCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path working_folder;
  std::vector<std::pair<std::string, std::string>> added_environment;  // on top of the host's own
  std::filesystem::path output_log;  // standard output and error, appended; created when missing
};

enum class ChildState { Running, Exited, Unknown };

// A started child; its handles are released on destruction. Nothing here kills it.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual std::uint32_t pid() const = 0;
  // Asked without waiting; Unknown sets `error` to the system's text.
  virtual ChildState state(std::string& error) = 0;
  virtual bool has_input() const = 0;
  // Writes to standard input (errors ignored), then closes it for good.
  virtual void write_input_and_close(std::string_view bytes) = 0;
};

class ChildProcesses {
 public:
  virtual ~ChildProcesses() = default;
  // Starts with a piped standard input and no other descriptor of the host;
  // null with `error` set to the system's text on failure.
  virtual std::unique_ptr<ChildProcess> spawn(const ChildCommand& command, std::string& error) = 0;
};

}  // namespace quarnel
