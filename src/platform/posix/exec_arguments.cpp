/*
 * Builds the null-terminated pointer arrays that exec calls expect. The strings are stored first
 * and the pointers taken afterwards, so the arrays are valid only while the object lives.
 */
#include "platform/posix/exec_arguments.h"

#include <string_view>

extern char** environ;

namespace quarnel::platform {

ExecArguments::ExecArguments(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::vector<std::pair<std::string, std::string>>& added_environment) {
  args_.push_back(program.string());
  args_.insert(args_.end(), arguments.begin(), arguments.end());
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : added_environment) {
      // Comparing with the "=" included makes PATH match "PATH=/bin" but not "PATHEXT=x".
      replaced = replaced || text.substr(0, name.size() + 1) == name + "=";
    }
    if (!replaced) env_.emplace_back(text);
  }
  for (const auto& [name, value] : added_environment) env_.push_back(name + "=" + value);
  // Taken only once the vectors are complete, since growth could move the strings.
  for (auto& arg : args_) argv_.push_back(arg.data());
  argv_.push_back(nullptr);
  for (auto& entry : env_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

}  // namespace quarnel::platform
