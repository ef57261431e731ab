/*
 * Lets a page pick an XML file, hands it the decoded text with a token, and remembers the file's
 * path in a small JSON setting. Choosing a file only parks its path in the shared PendingSources;
 * the setting changes when the page later commits that token. Reading the current file starts from
 * the setting and then takes the same route as a fresh choice, so it also yields a new token. The
 * setting is replaced through a synced temporary file and a rename.
 */
#include "core/music_folders/xml_source.h"

#include <algorithm>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/owned_files.h"
#include "core/file_access/settings_files.h"
#include "core/music_folders/folder_dialog_commands.h"
#include "core/paths/path_text.h"
#include "core/records/json_writer.h"
#include "core/records/record_writers.h"
#include "core/records/stored_records.h"
#include "core/records/text_decoding.h"
#include "platform/files.h"

namespace quarnel {

namespace {

// path::extension keeps the dot, so ".XML" has the four characters wanted here and becomes "xml"
// once the dot is cut. Only A to Z are folded, by hand, so the locale plays no part.
bool has_xml_extension(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  if (extension.size() != 4) return false;
  std::string lower = extension.substr(1);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lower == "xml";
}

// Never reads past the limit and one byte, so a file that grew since its size was
// read is refused instead of filling memory.
Result<std::string> read_xml_bytes(const std::filesystem::path& path, std::uint64_t size_limit) {
  platform::FileMetadata metadata;
  if (auto error = platform::file_metadata(path, true, metadata)) return failure(platform::os_error_text(*error));
  if (metadata.size > size_limit) return failure("XML_TOO_LARGE");
  platform::ReadFile file;
  if (auto error = platform::ReadFile::open(path, file)) return failure(platform::os_error_text(*error));
  // The extra byte lets an unchanged file end without a resize: a 10-byte file gets 11 bytes, the
  // first read can fill 10, and the next finds the end with one byte still free.
  std::string bytes(static_cast<std::size_t>(std::min(metadata.size, size_limit) + 1), '\0');
  std::size_t filled = 0;
  for (;;) {
    // A full buffer means the file grew after its size was read. The buffer doubles but stops at
    // the limit plus one, so filling that last size proves the file too large. With a limit of 4,
    // a fifth byte is enough to refuse it.
    if (filled == bytes.size()) {
      if (bytes.size() > size_limit) return failure("XML_TOO_LARGE");
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, static_cast<std::size_t>(size_limit + 1)));
    }
    std::size_t got = 0;
    if (auto error = file.read(bytes.data() + filled, bytes.size() - filled, got))
      return failure(platform::os_error_text(*error));
    if (got == 0) break;
    filled += got;
  }
  // Cuts off the unused zero bytes, which would otherwise reach the decoder as text.
  bytes.resize(filled);
  return bytes;
}

// The schema number written here is the one remembered_xml_path insists on; change both together.
std::string xml_source_text(const std::string& xml_path) {
  records::JsonWriter writer;
  writer.begin_object().key("schema").unsigned_integer(1).key("path").string(xml_path).end_object();
  return writer.take();
}

}  // namespace

Result<std::filesystem::path> xml_source_path(const std::filesystem::path& app_data) {
  std::error_code error;
  std::filesystem::create_directories(app_data, error);
  if (error) return failure(platform::os_error_text(error.value()));
  return app_data / kXmlSourceFileName;
}

// The checks run from cheap to costly: extension, size, bytes, then decoding. The path is parked
// last, so a file that cannot be read or decoded leaves no pending entry. What is parked is the
// path as given, while the selection carries only the file name for display.
Result<XmlSelection> read_rekordbox_xml(PendingSources& pending, const std::string& path, std::uint64_t size_limit) {
  const std::filesystem::path file(path);
  if (!has_xml_extension(file)) return failure("XML_REQUIRED");
  auto bytes = read_xml_bytes(file, size_limit);
  if (!bytes) return failure(bytes.take_error());
  auto text = records::decode_xml_text(std::move(*bytes));
  if (!text) return failure(text.take_error());
  XmlSelection selection{unique_suffix(), path_to_string(file.filename()), std::move(*text)};
  if (auto stored = pending.store_pending_xml(selection.token, path); !stored) return failure(stored.take_error());
  return selection;
}

// An absent setting is a failure like an unreadable one, so the caller gets an error text and not
// an empty path.
Result<std::string> remembered_xml_path(const std::filesystem::path& app_data) {
  auto target = xml_source_path(app_data);
  if (!target) return failure(target.take_error());
  auto bytes = read_file_bytes(*target);
  if (!bytes) return failure(bytes.take_error());
  auto source = read_xml_source(*bytes);
  if (!source) return failure(source.take_error());
  if (source->schema != 1) return failure("INVALID_XML_SOURCE");
  return std::move(source->path);
}

// Returns nothing on success, else the error text. The steps run in a fixed order: write the
// temporary, keep a copy of the current file, rename over it, drop the copy. Every failure before
// the rename leaves the target as it was.
std::optional<std::string> write_xml_source(const std::filesystem::path& target, const std::string& xml_path,
                                            const XmlSourceHook& after_step) {
  auto step_done = [&](XmlSourceStep step) {
    // Calling an empty std::function throws, and the default hook is empty.
    if (after_step) after_step(step);
  };
  // The unique suffix gives each commit its own temporary, while the kept copy has one fixed name.
  const auto temporary = with_json_extension(target, unique_suffix() + ".tmp");
  const auto previous = with_json_extension(target, "json.previous");
  auto fail = [&](platform::OsErrorCode code) -> std::optional<std::string> {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return platform::os_error_text(code);
  };

  if (auto error = platform::create_new_file_synced(temporary, xml_source_text(xml_path))) return fail(*error);
  step_done(XmlSourceStep::TemporaryWritten);
  auto exists = file_exists(target);
  // This failure already carries a text and no OS code, so it cleans up by itself instead of going
  // through `fail`.
  if (!exists) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return exists.take_error();
  }
  // On the first commit there is nothing to keep, so the PreviousKept step is not reported.
  if (*exists) {
    if (auto error = platform::keep_copy(target, previous)) return fail(*error);
    step_done(XmlSourceStep::PreviousKept);
  }
  if (auto error = platform::replace_file_write_through(temporary, target)) return fail(*error);
  step_done(XmlSourceStep::Replaced);
  // The new setting is in place by now, so a leftover copy is not worth an error.
  std::error_code ignored;
  std::filesystem::remove(previous, ignored);
  step_done(XmlSourceStep::PreviousRemoved);
  return std::nullopt;
}

namespace {

Answer selection_answer(Result<XmlSelection> selection) {
  if (!selection) return Answer::error(selection.take_error());
  return Answer::json(xml_selection_body(*selection));
}

}  // namespace

void bind_xml_source_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_choose_rekordbox_xml", [](const CommandContext& context, const DecodedArgs& args) {
    HostServices& services = context.services;
    const std::string title = leading_scalars(args.optional_text("title").value_or("Quarnel"), kDialogTitleScalars);
    const auto chosen = services.dialogs.open_file(title, FileFilter{"XML", {"xml"}});
    // A cancelled dialog answers null, which the page can tell apart from an error.
    if (!chosen) return Answer::null_value();
    return selection_answer(read_rekordbox_xml(services.states.get<PendingSources>(), *chosen));
  });
  dispatcher.bind("native_read_current_rekordbox_xml", [](const CommandContext& context, const DecodedArgs&) {
    auto path = remembered_xml_path(context.services.folders.app_data);
    if (!path) return Answer::error(path.take_error());
    return selection_answer(read_rekordbox_xml(context.services.states.get<PendingSources>(), *path));
  });
  dispatcher.bind("native_commit_rekordbox_xml", [](const CommandContext& context, const DecodedArgs& args) {
    // The page sends back only the token; the path comes from what the host parked, so a page
    // cannot commit a path of its own.
    auto taken = context.services.states.get<PendingSources>().take_pending_xml(args.text("token"));
    if (!taken) return Answer::error(taken.take_error());
    auto target = xml_source_path(context.services.folders.app_data);
    if (!target) return Answer::error(target.take_error());
    if (auto error = write_xml_source(*target, display_text(taken->path))) return Answer::error(std::move(*error));
    return Answer::null_value();
  });
  dispatcher.bind("native_forget_xml_source", [](const CommandContext& context, const DecodedArgs&) {
    auto target = xml_source_path(context.services.folders.app_data);
    if (!target) return Answer::error(target.take_error());
    if (auto error = remove_owned_file(*target)) return Answer::error(std::move(*error));
    return Answer::null_value();
  });
}

}  // namespace quarnel
