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

FileResult<FileGate::Admission> FileGate::admit(const std::filesystem::path& path, bool deferrable) {
  // Every access passes here: the key is built in a buffer the thread keeps.
  thread_local std::string key;
  assign_path_text(key, path);
  if (is_system_directory_path(key)) return failure(system_directory_excluded());
  if (platform::native_path_rules() == PathRules::Windows) key = file_gate_key(std::move(key));

  Admission admission;
  const bool table_usable = table_mutex_.locked([&] {
    if (table_mutex_.broken()) return false;
    if (table_.size() > kPruneAbove) std::erase_if(table_, [](const auto& entry) { return entry.second.expired(); });
    auto found = table_.try_emplace(key).first;
    admission.key = found->first;
    auto& slot = found->second;
    admission.lock = slot.lock();
    if (!admission.lock) {
      admission.lock = std::make_shared<PathLock>();
      slot = admission.lock;
    }
    return true;
  });
  if (!table_usable) return failure(broken("FILE_GATE_LOCK"));

  admission.guard = std::unique_lock(*admission.lock);
  if (admission.lock->broken()) return failure(broken("FILE_PATH_LOCK"));

  if (store_mutex_.broken()) return failure(broken("FILE_DIAGNOSTIC_LOCK"));
  if (!deferrable || records_.load(std::memory_order_acquire) == 0) return admission;
  return store_mutex_.locked([&]() -> FileResult<Admission> {
    if (auto deferred = store_.deferred_answer(admission.key, deferrable, clock_)) return failure(std::move(*deferred));
    return std::move(admission);
  });
}

std::optional<FileFailure> FileGate::record(const std::filesystem::path& path, const Admission& admission,
                                            std::string_view operation, bool deferrable, const FileFailure* outcome) {
  if (store_mutex_.broken()) return broken("FILE_DIAGNOSTIC_LOCK");
  if (!outcome && records_.load(std::memory_order_acquire) == 0) return std::nullopt;
  return store_mutex_.locked([&]() -> std::optional<FileFailure> {
    if (outcome) {
      store_.record_failure(admission.key, path_to_string(path), operation, deferrable, *outcome, clock_);
      records_.store(store_.size(), std::memory_order_release);
    } else {
      store_.record_success(admission.key, clock_);
    }
    return std::nullopt;
  });
}

FileAccessReport FileGate::snapshot() {
  return store_mutex_.locked([&] { return store_.snapshot(); });  // a broken mark does not stop the report
}

void FileGate::release_deferrals(const std::filesystem::path& folder) {
  std::string prefix = file_gate_key(path_to_string(folder));
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  store_mutex_.locked([&] {
    if (!store_mutex_.broken()) store_.release_below(prefix);
  });
}

std::size_t FileGate::lock_table_size() {
  return table_mutex_.locked([&] { return table_.size(); });
}

}  // namespace quarnel
