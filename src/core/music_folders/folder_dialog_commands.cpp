/*
 * Lets a page open the host's folder dialog and returns the chosen folder as a JSON string, or
 * null on cancel. The choice is stored in the shared FolderChoices before the answer leaves, so a
 * later request can be matched against it.
 */
#include "core/music_folders/folder_dialog_commands.h"

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/gated_operations.h"
#include "core/music_folders/root_admission.h"
#include "core/paths/path_text.h"
#include "core/records/json_writer.h"
#include "core/records/utf8.h"

namespace quarnel {

std::string leading_scalars(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t kept = 0; kept < count && end < text.size(); ++kept) {
    // A length of 0 still moves one byte on, so malformed text cannot stall the loop.
    const std::size_t length = records::utf8_sequence_length(text, end);
    end += length ? length : 1;
  }
  return std::string(text.substr(0, end));
}

std::optional<std::string> select_folder_job(HostServices& services, const std::string& title) {
  const auto chosen = services.dialogs.pick_folder(title);
  if (!chosen) return std::nullopt;
  const std::string text = display_text(*chosen);
  auto& choices = services.states.get<FolderChoices>();
  choices.remember(text);
  // The page may name the folder by its canonical form as well.
  if (auto canonical = gated_canonical(services.file_gate, *chosen, gate_op::canonicalize_directory, false))
    choices.remember(path_to_string(*canonical));
  // A failed canonical lookup is no error: the dialog's own text is then the one form remembered.
  return text;
}

void bind_folder_dialog_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_select_music_directory", [](const CommandContext& context, const DecodedArgs& args) {
    // The cut counts characters, not bytes: 200 three-byte characters leave 160, or 480 bytes.
    const std::string title = leading_scalars(args.optional_text("title").value_or("Quarnel"), kDialogTitleScalars);
    const auto chosen = select_folder_job(context.services, title);
    if (!chosen) return Answer::null_value();
    std::string answer;
    records::append_json_string(answer, *chosen);
    return Answer::json(std::move(answer));
  });
}

}  // namespace quarnel
