#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarnel {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// Native dialogs. Each call blocks until the user answers; nullopt means cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::optional<std::string> pick_folder(const std::string& title) = 0;
  virtual std::optional<std::string> open_file(const std::string& title, const FileFilter& filter) = 0;
  // An empty starting folder leaves the choice of place to the system.
  virtual std::optional<std::string> save_file(const std::string& title, const std::string& suggested_name,
                                               const FileFilter& filter, const std::string& starting_folder) = 0;
  // A warning with the buttons Yes and No; true only for Yes.
  virtual bool ask_yes_no(const std::string& title, const std::string& message) = 0;
};

}  // namespace quarnel
