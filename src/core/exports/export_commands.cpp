/*
 * Connects the three export commands to the functions that do the saving and opening. Both save
 * commands take their dialogs, clock, receipts and data folder from place_of, and the open command
 * looks its receipt up in the same ExportReceipts state.
 */
#include "core/exports/export_commands.h"

#include <nlohmann/json.hpp>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/exports/export_receipts.h"
#include "core/exports/export_save.h"
#include "core/records/record_writers.h"

namespace quarnel {

namespace {

// The result refers to application-wide services, so it is built afresh for each call.
ExportPlace place_of(const CommandContext& context) {
  HostServices& services = context.services;
  return {services.dialogs, services.clock, services.states.get<ExportReceipts>(), services.folders.app_data};
}

}  // namespace

void bind_export_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_export_text", [](const CommandContext& context, const DecodedArgs& args) {
    auto saved = export_save_as(place_of(context), {args.text("suggestedName"), args.text("content"),
                                                    args.optional_text("title"), args.optional_text("locale")});
    if (!saved) return Answer::error(saved.take_error());
    return Answer::json(optional_export_result_body(*saved));
  });
  dispatcher.bind("native_export_rekordbox_xml", [](const CommandContext& context, const DecodedArgs& args) {
    auto saved = export_rekordbox_xml(place_of(context), args.text("suggestedName"), args.text("xml"));
    if (!saved) return Answer::error(saved.take_error());
    // Two layers are unwrapped: a failed save was answered above, and a successful result without
    // a file answers null.
    if (!saved->has_value()) return Answer::null_value();
    // The path is sent as a JSON string. By default dump throws on bytes that aren't valid UTF-8;
    // the replace handler substitutes them, so the page still gets an answer.
    return Answer::json(nlohmann::json((*saved)->path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  });
  dispatcher.bind("native_open_export_folder", [](const CommandContext& context, const DecodedArgs& args) {
    HostServices& services = context.services;
    // Here a value means failure: the optional holds the error text, and an empty one means
    // success.
    if (auto error =
            export_open_folder_by_receipt(services.states.get<ExportReceipts>(), services.opener, args.text("receipt")))
      return Answer::error(std::move(*error));
    return Answer::null_value();
  });
}

}  // namespace quarnel
