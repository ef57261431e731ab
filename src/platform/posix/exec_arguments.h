#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quarnel::platform {

// The argument and environment arrays of one exec: the host's own environment,
// each added variable replacing one of the same name (getenv finds the first).
class ExecArguments {
 public:
  ExecArguments(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& added_environment);
  ExecArguments(const ExecArguments&) = delete;
  ExecArguments& operator=(const ExecArguments&) = delete;

  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace quarnel::platform
