#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/ports/dialogs.h"

namespace quarnel {

// One dialog request as the stand-in records it.
struct DialogRequest {
  std::string kind;  // "pick_folder", "open_file", "save_file", "yes_no"
  std::string title;
  FileFilter filter;
  std::string default_name;
  std::string starting_folder;
  std::string message;
};

// A stand-in for the native dialogs, for tests of the real program: the Nth
// request takes the Nth answer of a script file, a JSON array of texts and nulls
// (null, a missing answer or an unreadable script answer "cancelled"). The file is
// read again for every request, so a test may append answers while the program
// runs. Each request is appended as one JSON line, with its answer, to the
// script's name followed by ".requests". A Yes/No question takes Yes only from
// the answer "yes".
class ScriptedDialogs final : public Dialogs {
 public:
  explicit ScriptedDialogs(std::filesystem::path script);

  std::optional<std::string> pick_folder(const std::string& title) override;
  std::optional<std::string> open_file(const std::string& title, const FileFilter& filter) override;
  std::optional<std::string> save_file(const std::string& title, const std::string& suggested_name,
                                       const FileFilter& filter, const std::string& starting_folder) override;
  bool ask_yes_no(const std::string& title, const std::string& message) override;

  static std::filesystem::path requests_file(const std::filesystem::path& script);

 private:
  // Records the request and answers the script's next answer.
  std::optional<std::string> answer(const DialogRequest& request);

  const std::filesystem::path script_;
  std::mutex mutex_;
  std::size_t answered_ = 0;
};

}  // namespace quarnel
