/*
 * Answers dialog requests from a script file and logs them beside it. The public dialog methods
 * pack their arguments into a DialogRequest and hand it to answer(), which looks up the next
 * scripted text, writes the log line and returns the text. The mutex spans all three steps, so log
 * lines stand in the same order as the answers they used up.
 */
#include "core/ports/scripted_dialogs.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/file_access/settings_files.h"

namespace quarnel {

namespace {

using nlohmann::json;

// With the script ["a", null], index 0 gives "a", index 1 is not a string and index 2 is past the
// end, so both of these give nothing.
std::optional<std::string> scripted_answer(const std::filesystem::path& script, std::size_t index) {
  auto bytes = read_file_bytes(script);
  if (!bytes) return std::nullopt;
  // With exceptions turned off, malformed JSON yields a discarded value, which fails the
  // is_array() test below.
  const json answers = json::parse(*bytes, nullptr, false);
  if (!answers.is_array() || index >= answers.size() || !answers[index].is_string()) return std::nullopt;
  return answers[index].get<std::string>();
}

json request_line(const DialogRequest& request, const std::optional<std::string>& answer) {
  return json{{"kind", request.kind},
              {"title", request.title},
              {"filter", {{"name", request.filter.name}, {"extensions", request.filter.extensions}}},
              {"defaultName", request.default_name},
              {"startingFolder", request.starting_folder},
              {"message", request.message},
              {"answer", answer ? json(*answer) : json(nullptr)}};
}

}  // namespace

ScriptedDialogs::ScriptedDialogs(std::filesystem::path script) : script_(std::move(script)) {}

std::filesystem::path ScriptedDialogs::requests_file(const std::filesystem::path& script) {
  // Appending to the whole path keeps the extension: "run.json" gives "run.json.requests".
  auto name = script;
  name += ".requests";
  return name;
}

std::optional<std::string> ScriptedDialogs::answer(const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  // The counter moves on even when no answer is found, so a null in the script uses up its turn.
  auto chosen = scripted_answer(script_, answered_++);
  std::ofstream(requests_file(script_), std::ios::app)
      << request_line(request, chosen).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  return chosen;
}

std::optional<std::string> ScriptedDialogs::pick_folder(const std::string& title) {
  return answer({"pick_folder", title, {}, {}, {}, {}});
}

std::optional<std::string> ScriptedDialogs::open_file(const std::string& title, const FileFilter& filter) {
  return answer({"open_file", title, filter, {}, {}, {}});
}

std::optional<std::string> ScriptedDialogs::save_file(const std::string& title, const std::string& suggested_name,
                                                      const FileFilter& filter, const std::string& starting_folder) {
  return answer({"save_file", title, filter, suggested_name, starting_folder, {}});
}

bool ScriptedDialogs::ask_yes_no(const std::string& title, const std::string& message) {
  // An empty optional differs from "yes", so a cancelled question counts as No.
  return answer({"yes_no", title, {}, {}, {}, message}) == std::optional<std::string>("yes");
}

}  // namespace quarnel
