/*
 * Connects the pages' organise commands to the code that checks folders, runs the sorting and
 * undoes it. Each handler decodes its arguments, gathers what the work needs from the host
 * services, and turns the result into a JSON answer or an error text. Runs and undos both get the
 * list of music folders, rebuilt for each call. A run and its cancellation meet only in one shared
 * atomic flag.
 */
#include "core/organize/organize_commands.h"

#include <algorithm>
#include <cstdlib>

#include "core/app/host_services.h"
#include "core/dispatch/arg_decoding.h"
#include "core/dispatch/dispatcher.h"
#include "core/music_folders/folder_dialog_commands.h"
#include "core/music_folders/saved_folder.h"
#include "core/organize/organize_files.h"
#include "core/organize/organize_paths.h"
#include "core/organize/organize_run.h"
#include "core/organize/organize_undo.h"
#include "core/paths/path_text.h"
#include "core/records/json_writer.h"
#include "core/records/record_writers.h"

namespace quarnel {

namespace {

// HOME wins over USERPROFILE when both are set. With neither, the path is empty and the callers go
// on without a known home.
std::filesystem::path user_home() {
  const char* home = std::getenv("HOME");
  if (!home) home = std::getenv("USERPROFILE");
  return home ? path_from_text(home) : std::filesystem::path();
}

SavedFolderPlace place_of(HostServices& services) {
  return {services.folders.app_data, services.file_gate, services.asset_scope};
}

// Answer::json takes finished JSON, so a bare path has to be quoted and escaped first.
std::string json_text(const std::string& text) {
  std::string out;
  records::append_json_string(out, text);
  return out;
}

}  // namespace

// The main folder comes first when it is authorised. A folder that is not available is left out
// without an error, so the list can be empty.
std::vector<std::filesystem::path> organize_music_roots(const SavedFolderPlace& place) {
  std::vector<std::filesystem::path> roots;
  if (auto main = authorized_music_root(place)) roots.push_back(std::move(*main));
  for (auto& extra : authorized_extra_roots(place)) roots.push_back(std::move(extra));
  return roots;
}

void bind_organize_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_organize_choose_root", [](const CommandContext& context, const DecodedArgs& args) {
    const std::string title = leading_scalars(args.optional_text("title").value_or("Quarnel"), kDialogTitleScalars);
    const auto chosen = select_folder_job(context.services, title);
    if (!chosen) return Answer::null_value();
    // The dialog can return any folder, so the choice is validated before the page sees it. A
    // refused folder comes back as an error code and not as null, which stands for a cancelled
    // dialog.
    if (auto code = validate_organize_root(path_from_text(*chosen), user_home())) return Answer::error(*code);
    return Answer::json(json_text(*chosen));
  });
  dispatcher.bind("native_organize_run", [](const CommandContext& context, const DecodedArgs& args) {
    std::vector<OrganizeItem> items;
    // All items are decoded before the run starts, so one malformed item refuses the whole command
    // while no file has been touched.
    for (const auto& element : args.records("items")) {
      auto item = read_organize_item(element);
      if (!item) return Answer::error(invalid_args_text("items", "native_organize_run", item.take_error()));
      items.push_back(std::move(*item));
    }
    HostServices& services = context.services;
    // The clock value is signed and the run wants it unsigned. Without the clamp to 0, a clock at
    // -5 would turn into 18446744073709551611.
    OrganizeRunPlace place{user_home(), organize_music_roots(place_of(services)), services.folders.app_data,
                           static_cast<std::uint64_t>(std::max<std::int64_t>(services.clock.unix_ms(), 0)),
                           [&services](std::uint64_t done, std::uint64_t total) {
                             // `services` is captured by reference, so the run must not call this
                             // after the handler has returned. A failed emit is ignored, since
                             // progress is only informative.
                             records::JsonWriter out;
                             out.begin_object().key("done").unsigned_integer(done);
                             out.key("total").unsigned_integer(total).end_object();
                             static_cast<void>(services.events.emit(kProgressEvent, out.take()));
                           }};
    auto result = organize_run(args.text("root"), args.text("mode"), items, place);
    if (!result) return Answer::error(result.take_error());
    return Answer::json(organize_run_body(*result));
  });
  dispatcher.bind("native_organize_cancel", [](const CommandContext&, const DecodedArgs&) {
    // Only raises the flag and answers at once; it does not wait for a run to stop, and it answers
    // null whether or not one is going.
    organize_cancel_flag().store(true);
    return Answer::null_value();
  });
  dispatcher.bind("native_organize_undo", [](const CommandContext& context, const DecodedArgs& args) {
    const auto journal = path_from_text(args.text("journal"));
    // The journal path comes from the page, so its shape is checked before anything is read from
    // it.
    if (!is_journal_path(journal)) return Answer::error(kJournalPathError);
    auto result = organize_undo(journal, organize_music_roots(place_of(context.services)));
    if (!result) return Answer::error(result.take_error());
    return Answer::json(organize_undo_body(*result));
  });
  // The last run as the host recorded it before its first operation, so a page
  // that never got the run's answer (a crash, a kill) can still offer its undo.
  dispatcher.bind("native_organize_last_journal", [](const CommandContext& context, const DecodedArgs&) {
    const auto path = read_last_journal(context.services.folders.app_data);
    // The path from the state file passes the same check as one from a page. A missing, odd or
    // unreadable journal is answered with null, as there is then no undo to offer.
    if (!path || !is_journal_path(path_from_text(*path))) return Answer::null_value();
    auto journal = read_organize_journal(path_from_text(*path));
    if (!journal) return Answer::null_value();
    records::JsonWriter out;
    out.begin_object().key("journal").string(*path).key("mode").string(journal->mode);
    out.key("undone").boolean(journal->undone).key("operations").unsigned_integer(journal->ops.size()).end_object();
    return Answer::json(out.take());
  });
}

}  // namespace quarnel
