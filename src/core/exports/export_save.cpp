/*
 * Takes a text from a request to a file on disk and hands back a receipt that later leads to the
 * file's folder. Every check and question comes before the write, and the folder and receipt are
 * recorded only once the write has succeeded, so a cancelled or failed export leaves neither
 * behind. The rekordbox entry adds stricter checks and then joins the common path.
 */
#include "core/exports/export_save.h"

#include "core/exports/export_location.h"
#include "core/exports/export_names.h"
#include "core/exports/export_receipts.h"
#include "core/exports/export_write.h"
#include "core/paths/path_text.h"
#include "core/ports/clock.h"
#include "core/ports/dialogs.h"
#include "core/ports/opener.h"
#include "platform/files.h"

namespace quarnel {

namespace {

std::string new_receipt(const Clock& clock) {
  const std::int64_t ms = clock.unix_ms();
  // A clock at or before 1970 gives 0 instead of wrapping. The counter keeps receipts of the same
  // millisecond apart: 5 ms with number 2 gives "export-5000000-2".
  const std::uint64_t nanoseconds = ms > 0 ? static_cast<std::uint64_t>(ms) * 1'000'000u : 0;
  return "export-" + std::to_string(nanoseconds) + "-" + std::to_string(next_export_number());
}

// A path whose metadata cannot be read answers false, which lets a new file name through. Links
// are not followed, so a link is caught even when it leads to a regular file.
bool is_folder_or_link(const std::filesystem::path& path) {
  platform::FileMetadata metadata;
  if (platform::file_metadata(path, false, metadata)) return false;
  return metadata.is_directory || metadata.is_name_surrogate;
}

}  // namespace

Result<std::optional<ExportResult>> export_save_as(const ExportPlace& place, const ExportRequest& request) {
  auto name = export_validate_name(request.suggested_name);
  if (!name) return failure(name.take_error());
  // Checked before the dialog opens, so the user is not asked to place a text that cannot be
  // written.
  if (request.text.size() > export_text_limit) return failure("EXPORT_TOO_LARGE");
  const auto start = remembered_export_folder(place.app_data);
  const FileFilter filter{"Quarnel", {name->extension}};
  const auto chosen = place.dialogs.save_file(export_dialog_title(request.title), name->name, filter,
                                              start ? path_to_string(*start) : std::string());
  // Success with an empty optional means the user backed out; a failure carries an error text.
  // Callers have to tell the two apart.
  if (!chosen) return std::optional<ExportResult>();
  const std::filesystem::path target = std::filesystem::u8path(*chosen);
  // The name can be changed in the dialog, so the extension is checked again: a request for "m3u"
  // accepts "SET.M3U" and refuses "set.txt".
  if (!export_has_extension(path_to_string(target.filename()), name->extension))
    return failure("EXPORT_EXTENSION_REQUIRED: ." + name->extension);
  if (is_folder_or_link(target)) return failure("EXPORT_TARGET_NOT_A_REGULAR_FILE");
  const std::string shown = path_to_string(target);
  // Stays false for a target that is free now, so that export_write_atomic refuses a file
  // appearing there in the meantime.
  bool replace_allowed = false;
  if (export_target_exists(target)) {
    if (!place.dialogs.ask_yes_no("Quarnel", export_replace_question(request.locale) + "\n" + shown))
      return std::optional<ExportResult>();
    replace_allowed = true;
  }
  if (auto error = export_write_atomic(target, request.text, replace_allowed)) return failure(std::move(*error));
  remember_export_folder(place.app_data, target.parent_path());
  std::string receipt = new_receipt(place.clock);
  if (auto error = place.receipts.insert(receipt, target)) return failure(std::move(*error));
  return std::optional<ExportResult>(ExportResult{shown, request.text.size(), std::move(receipt)});
}

Result<std::optional<ExportResult>> export_rekordbox_xml(const ExportPlace& place, std::string suggested_name,
                                                         std::string_view xml) {
  if (xml.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos) return failure("Le XML à exporter est vide");
  // This limit is half the one in export_save_as, so the general size check cannot fail for a text
  // that passes here.
  if (xml.size() > rekordbox_xml_limit) return failure("Export XML trop volumineux (maximum 64 Mo)");
  // With no title and no locale, the dialog gets its default title and the replace question is in
  // English.
  return export_save_as(place, {std::move(suggested_name), xml, std::nullopt, std::nullopt});
}

std::optional<std::string> export_open_folder_by_receipt(ExportReceipts& receipts, Opener& opener,
                                                         const std::string& receipt) {
  auto file = receipts.find(receipt);
  if (!file) return file.take_error();
  platform::FileMetadata metadata;
  // The file itself must still stand there: once it is deleted, or a folder or link has taken its
  // place, the receipt opens nothing.
  if (platform::file_metadata(*file, false, metadata) || metadata.is_directory || metadata.is_name_surrogate)
    return "EXPORTED_FILE_UNAVAILABLE";
  const auto folder = file->parent_path();
  platform::FileMetadata folder_metadata;
  // Unlike the file, the folder may be reached through a link, since links are followed here.
  if (folder.empty() || platform::file_metadata(folder, true, folder_metadata) || !folder_metadata.is_directory)
    return "EXPORT_DIRECTORY_UNAVAILABLE";
  return opener.open_folder(path_to_string(folder));
}

}  // namespace quarnel
