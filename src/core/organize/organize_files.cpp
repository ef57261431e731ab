/*
 * Stores the journal of a sorting run, moves and copies the files it lists, and remembers which
 * journal was the last. A journal is serialised completely before any file is opened, then written
 * to a temporary and renamed, so readers find the old or the new text. Copies are checked against
 * an expected size, and moves fall back on such a copy when a rename fails. The functions here
 * share no state beyond the files; most report failure as a text, and an empty optional then means
 * success.
 */
#include "core/organize/organize_files.h"

#include <nlohmann/json.hpp>

#include "core/file_access/file_failure.h"
#include "core/file_access/settings_files.h"
#include "platform/files.h"

namespace quarnel {

namespace {

// 67,108,864 bytes; a journal of exactly that size is still read. The refusal text in
// read_organize_journal repeats the figure, so keep the two in step.
constexpr std::uint64_t kJournalMaxBytes = std::uint64_t{64} << 20;

std::string os_text(platform::OsErrorCode code) { return platform::os_error_text(code); }

// ordered_json keeps keys in the order they are added, where the plain json type would sort them.
// The order of these lines is therefore the order on disk.
nlohmann::ordered_json op_json(const OrganizeOperation& op) {
  nlohmann::ordered_json json;
  json["trackId"] = op.track_id;
  json["from"] = op.from;
  json["to"] = op.to;
  json["size"] = op.size;
  json["location"] = op.location;
  json["newLocation"] = op.new_location;
  return json;
}

}  // namespace

Result<std::string> organize_journal_text(const Journal& journal) {
  nlohmann::ordered_json json;
  json["version"] = journal.version;
  json["mode"] = journal.mode;
  json["root"] = journal.root;
  json["createdMs"] = journal.created_ms;
  json["ops"] = nlohmann::ordered_json::array();
  for (const auto& op : journal.ops) json["ops"].push_back(op_json(op));
  json["undone"] = journal.undone;
  try {
    // The strict handler throws on a string that is not valid UTF-8. The journal then fails as a
    // whole instead of recording an altered path that an undo could not find.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& error) {
    return failure(std::string(error.what()));
  }
}

std::optional<std::string> write_organize_journal(const std::filesystem::path& path, const Journal& journal) {
  auto text = organize_journal_text(journal);
  if (!text) return text.take_error();
  const auto temporary = with_json_extension(path, "json.tmp");
  // The data is synced before the rename; the other way round, a crash could leave the journal's
  // name on a file whose content never reached the disk.
  if (auto error = platform::write_file_synced(temporary, *text)) return os_text(*error);
  if (auto error = platform::replace_file_write_through(temporary, path)) return os_text(*error);
  return std::nullopt;
}

Result<Journal> read_organize_journal(const std::filesystem::path& path) {
  platform::FileMetadata metadata;
  if (auto error = platform::file_metadata(path, true, metadata)) return failure(os_text(*error));
  // Checked before reading, because read_file_bytes loads the whole file into memory.
  if (metadata.size > kJournalMaxBytes) return failure(std::string("journal larger than 64 MiB"));
  auto bytes = read_file_bytes(path);
  if (!bytes) return failure(bytes.take_error());
  return read_journal(*bytes);
}

std::optional<std::string> copy_file_verified(const std::filesystem::path& from, const std::filesystem::path& to,
                                              std::uint64_t expected_size) {
  // An existing `to` makes the copy itself fail, so the removal further down can only hit the file
  // created here.
  if (auto error = platform::copy_file_no_replace(from, to)) return os_text(*error);
  platform::FileMetadata copied;
  if (auto error = platform::file_metadata(to, true, copied)) return os_text(*error);
  if (copied.size == expected_size) return std::nullopt;
  std::error_code ignored;
  std::filesystem::remove(to, ignored);
  return kCopySizeMismatch;
}

std::optional<std::string> move_file_verified(const std::filesystem::path& from, const std::filesystem::path& to,
                                              std::uint64_t expected_size) {
  // An empty result means the rename worked, and the size is not checked then, as no bytes were
  // copied. Any failure leads to the copy, for instance a target on another volume, which a rename
  // cannot reach.
  if (!platform::rename_no_replace(from, to)) return std::nullopt;
  if (auto error = copy_file_verified(from, to, expected_size)) return error;
  std::error_code error;
  if (std::filesystem::remove(from, error) && !error) return std::nullopt;
  // The source stays, so the copy would be a second file no journal knows of.
  std::error_code ignored;
  std::filesystem::remove(to, ignored);
  return error ? FileFailure::from(error).text : std::string("source not removed");
}

void remove_if_empty(const std::filesystem::path& folder) {
  std::error_code error;
  // is_empty reports an error for a missing folder, and nothing is removed then. A file that
  // arrives between the check and the removal keeps the folder, since remove refuses a directory
  // with content.
  if (std::filesystem::is_empty(folder, error) && !error) std::filesystem::remove(folder, error);
}

std::filesystem::path organize_state_path(const std::filesystem::path& app_data) {
  return app_data / "organize-state.json";
}

std::optional<std::string> record_last_journal(const std::filesystem::path& app_data, const std::string& journal) {
  nlohmann::ordered_json json;
  json["lastJournal"] = journal;
  std::error_code error;
  std::filesystem::create_directories(app_data, error);
  if (error) return FileFailure::from(error).text;
  // This dump stands outside any try block, so invalid UTF-8 is replaced with U+FFFD and does not
  // throw.
  return write_json_with_backup(organize_state_path(app_data),
                                json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<std::string> read_last_journal(const std::filesystem::path& app_data) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(organize_state_path(app_data), error)) return std::nullopt;
  auto bytes = read_file_bytes(organize_state_path(app_data));
  if (!bytes) return std::nullopt;
  // With exceptions turned off, broken JSON gives a discarded value, which the is_object test
  // rejects along with arrays and plain values.
  const auto json = nlohmann::json::parse(*bytes, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto found = json.find("lastJournal");
  // An empty name counts as no journal, so a caller that gets a value has some text to work with.
  if (found == json.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace quarnel
