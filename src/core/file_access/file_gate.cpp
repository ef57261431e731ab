#include "core/file_access/file_gate.h"

namespace quarnel {

FileFailure system_directory_excluded() {
  return FileFailure::program("PermissionDenied", "VEXMORA_SYSTEM_DIRECTORY_EXCLUDED");
}

namespace {

FileFailure broken(const char* text) { return FileFailure::program("Other", text); }

}  // namespace

FileGate& process_file_gate() {
  static SystemClock clock;
  static FileGate* gate = new FileGate(clock);  // never destroyed: pool threads may still pass through at exit
  return *gate;
}

FileAccessReport file_access_snapshot() { return process_file_gate().snapshot(); }

void release_deferrals(const std::filesystem::path& folder) { process_file_gate().release_deferrals(folder); }

std::uint64_t FileGate::wall_ms() const {
  const std::int64_t ms = clock_.unix_ms();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

FileResult<FileGate::Admission> FileGate::admit(const std::filesystem::path& path, bool deferrable) {
  Admission admission;
  admission.display = path_to_string(path);
  if (is_system_directory_path(admission.display)) return failure(system_directory_excluded());
  admission.key = file_gate_key(admission.display);

  {
    auto table = table_mutex_.lock();
    if (table_mutex_.broken()) return failure(broken("FILE_GATE_LOCK"));
    if (table_.size() > kPruneAbove) std::erase_if(table_, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = table_[admission.key];
    admission.lock = slot.lock();
    if (!admission.lock) {
      admission.lock = std::make_shared<PathLock>();
      slot = admission.lock;
    }
  }

  admission.guard.emplace(*admission.lock);
  if (admission.lock->broken()) return failure(broken("FILE_PATH_LOCK"));

  auto store = store_mutex_.lock();
  if (store_mutex_.broken()) return failure(broken("FILE_DIAGNOSTIC_LOCK"));
  if (auto deferred = store_.deferred_answer(admission.key, deferrable, clock_.steady_now()))
    return failure(std::move(*deferred));
  return admission;
}

std::optional<FileFailure> FileGate::record(const Admission& admission, std::string_view operation, bool deferrable,
                                            const FileFailure* outcome) {
  auto store = store_mutex_.lock();
  if (store_mutex_.broken()) return broken("FILE_DIAGNOSTIC_LOCK");
  if (outcome)
    store_.record_failure(admission.key, admission.display, operation, deferrable, *outcome, wall_ms(),
                          clock_.steady_now());
  else
    store_.record_success(admission.key, wall_ms());
  return std::nullopt;
}

FileAccessReport FileGate::snapshot() {
  auto store = store_mutex_.lock();  // a broken mark does not stop the report
  return store_.snapshot();
}

void FileGate::release_deferrals(const std::filesystem::path& folder) {
  std::string prefix = file_gate_key(path_to_string(folder));
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  auto store = store_mutex_.lock();
  if (store_mutex_.broken()) return;
  store_.release_below(prefix);
}

std::size_t FileGate::lock_table_size() {
  auto table = table_mutex_.lock();
  return table_.size();
}

}  // namespace quarnel
