#pragma once

#include "core/ports/dialogs.h"

namespace quarnel {

class MainThread;

// Qt's file dialogs, shown on the event-loop thread over the active window;
// callers on other threads wait for the answer.
class QtDialogs final : public Dialogs {
 public:
  explicit QtDialogs(MainThread& mainThread) : mainThread_(mainThread) {}

  std::optional<std::string> pick_folder(const std::string& title) override;
  std::optional<std::string> open_file(const std::string& title, const FileFilter& filter) override;
  std::optional<std::string> save_file(const std::string& title, const std::string& suggested_name,
                                       const FileFilter& filter, const std::string& starting_folder) override;
  bool ask_yes_no(const std::string& title, const std::string& message) override;

 private:
  MainThread& mainThread_;
};

}  // namespace quarnel
