/*
 * Lets a page drag one music file out of the application. The command finds the authorized root
 * for the path, validate_drag_track checks the file and resolves its path, and drag_plain_path
 * runs the drag on the main thread while the calling thread waits. The in_progress flag in
 * TrackDrag is shared by all calls and admits one drag at a time. Refusals come back as texts for
 * the user.
 */
#include "core/drag/track_drag.h"

#include <future>
#include <system_error>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/gated_operations.h"
#include "core/music_folders/music_file_check.h"
#include "core/paths/path_text.h"

namespace quarnel {

namespace {

constexpr const char* kBusy = "Un fichier est déjà en cours de glissement.";
constexpr const char* kInterrupted = "Le glisser-déposer natif a été interrompu.";
// A prefix: the performer's reason is appended directly, so the trailing space matters.
constexpr const char* kNotStarted = "Impossible de démarrer le glisser-déposer Windows : ";

// Owns the taken drag slot and gives it back however the drag ends, also when the
// main-thread task is dropped without running.
class DragSlot {
 public:
  explicit DragSlot(std::atomic<bool>& flag) : flag_(flag) {}
  DragSlot(const DragSlot&) = delete;
  DragSlot& operator=(const DragSlot&) = delete;
  ~DragSlot() { release(); }
  void release() {
    if (held_) flag_.store(false, std::memory_order_release);
    held_ = false;
  }

 private:
  std::atomic<bool>& flag_;
  // Makes release() act once. After the task releases the slot, another call may already have set
  // the flag again, and this object's destructor must not clear it for that drag.
  bool held_ = true;
};

bool is_absolute_local(const std::string& path) { return !path.empty() && std::filesystem::path(path).is_absolute(); }

// The error_code overload doesn't throw, so a path that can't be examined counts as not a regular
// file.
bool names_regular_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// Both paths are resolved before they are compared, because the folder check works on text. With
// root D:\Music, the path D:\Music\..\Other\a.mp3 begins like the root but resolves to
// D:\Other\a.mp3, which lies outside it. The checks run in order and the first failure picks the
// message, so a file outside the root is refused before its type or size is looked at.
Result<std::filesystem::path> validate_drag_track(FileGate& gate, const NetworkVolumes& volumes,
                                                  const std::filesystem::path& root, const std::string& path) {
  if (!is_absolute_local(path)) return failure("Un chemin absolu est obligatoire pour le glisser-déposer.");
  auto canonical_root = gated_canonical(gate, root, gate_op::canonicalize, false);
  if (!canonical_root) return failure("Dossier musical indisponible.");
  auto canonical = gated_canonical(gate, path, gate_op::canonicalize, false);
  if (!canonical) return failure("Fichier local introuvable : reconnecte ton dossier musical.");
  const std::string root_text = path_to_string(*canonical_root);
  const std::string file_text = path_to_string(*canonical);
  if (!inside_root_text(file_text, root_text))
    return failure("Ce fichier est hors du dossier musical autorisé par Quarnel.");
  if (!names_regular_file(*canonical) || !is_audio_extension(file_text))
    return failure("Ce chemin ne désigne pas un fichier audio pris en charge.");
  auto metadata = gated_metadata(gate, *canonical, gate_op::metadata, false);
  if (!metadata) return failure(metadata.error().text);
  if (metadata->size == 0) return failure("Ce fichier audio est vide.");
  if (volumes.is_network(file_text) || volumes.is_network(root_text))
    return failure("Glisser-déposer natif désactivé pour les partages réseau/NAS ; utilise la recherche Rekordbox.");
  return std::move(*canonical);
}

Answer drag_plain_path(TrackDrag& drag, MainThread& main_thread, const std::string& window_label,
                       const std::string& plain_path) {
  bool idle = false;
  // Test and set are one atomic step, so of two simultaneous calls one gets the slot and the other
  // answers busy without posting anything.
  if (!drag.in_progress.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return Answer::error(kBusy);
  auto slot = std::make_shared<DragSlot>(drag.in_progress);
  auto channel = std::make_shared<std::promise<std::optional<std::string>>>();
  auto outcome = channel->get_future();
  // The task owns copies of all it uses, including a share of the performer, so nothing in it
  // refers to this stack frame.
  main_thread.post([slot, channel, performer = drag.performer, window_label, plain_path] {
    std::optional<std::string> result;
    if (!performer) result = std::string(kNotStarted) + "no drag support";
    else if (auto refused = performer->drag_file(window_label, plain_path)) result = kNotStarted + *refused;
    // Released before the result is set: the waiting thread may wake at once, and a new drag must
    // then find the slot free.
    slot->release();
    channel->set_value(std::move(result));
  });
  // The task holds the only other references: dropping it closes the channel.
  slot.reset();
  channel.reset();
  try {
    // Blocks until the task has run or been dropped, so this function must not be called on the
    // thread that runs posted tasks. A dropped task destroys the promise unset, and get() then
    // throws the future_error caught below. Had this function kept its own reference to the
    // promise, the wait would not end.
    const auto result = outcome.get();
    return result ? Answer::error(*result) : Answer::null_value();
  } catch (const std::future_error&) {
    return Answer::error(kInterrupted);
  }
}

void bind_track_drag_command(Dispatcher& dispatcher) {
  dispatcher.bind("native_drag_local_track", [](const CommandContext& context, const DecodedArgs& args) {
    HostServices& services = context.services;
    const std::string& path = args.text("absolutePath");
    auto root = authorized_root_for_path({services.folders.app_data, services.file_gate, services.asset_scope}, path);
    if (!root) return Answer::error(root.take_error());
    TrackDrag& drag = services.states.get<TrackDrag>();
    auto canonical = validate_drag_track(services.file_gate, *drag.volumes, *root, path);
    if (!canonical) return Answer::error(canonical.take_error());
    // The resolved path that passed the checks is dragged, not the text the page sent.
    return drag_plain_path(drag, services.main_thread, context.window_label, path_to_string(*canonical));
  });
}

}  // namespace quarnel
