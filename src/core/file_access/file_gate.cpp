#include "core/file_access/file_gate.h"

namespace quarnel {

FileFailure system_directory_excluded() {
  return FileFailure::program("PermissionDenied", "VEXMORA_SYSTEM_DIRECTORY_EXCLUDED");
}

namespace {

FileFailure broken(const char* text) { return FileFailure::program("Other", text); }

}  // namespace

std::optional<FileFailure> FileGate::admit(const std::filesystem::path& path, bool deferrable, Admission& admission) {
  // Every access passes here: the key is built in a buffer the thread keeps.
  thread_local std::string key;
  const PathRules rules = platform::native_path_rules();
  assign_path_text(key, path);
  if (is_system_directory_path(key, rules)) return system_directory_excluded();
  if (rules == PathRules::Windows) key = file_gate_key(std::move(key), rules);

  const KeyProbe probe{key, std::hash<std::string_view>{}(key)};  // hashed before the table is locked
  if (!table_mutex_.locked([&] { return hold_slot(probe, admission); })) return broken("FILE_GATE_LOCK");

  admission.lock().lock();
  admission.locked_ = true;
  if (admission.lock().broken()) return broken("FILE_PATH_LOCK");

  if (store_mutex_.broken()) return broken("FILE_DIAGNOSTIC_LOCK");
  if (!deferrable || records_.load(std::memory_order_acquire) == 0) return std::nullopt;
  return store_mutex_.locked([&] { return store_.deferred_answer(admission.key(), deferrable, clock_); });
}

// Runs under the table lock: finds or adds the key's entry and counts this call as a holder.
bool FileGate::hold_slot(KeyProbe key, Admission& admission) {
  if (table_mutex_.broken()) return false;
  if (table_.size() > kPruneAbove) prune_idle_entries();
  auto found = table_.find(key);
  if (found == table_.end()) found = add_entry(key);
  PathSlot& slot = found->second;
  // Acquire pairs with the release of the last holder, whose use of the old lock is then over.
  if (slot.holders.load(std::memory_order_acquire) == 0) slot.lock.emplace();
  slot.holders.fetch_add(1, std::memory_order_relaxed);
  admission.key_ = found->first.text;
  admission.slot_ = &slot;
  return true;
}

FileGate::LockTable::iterator FileGate::add_entry(KeyProbe key) {
  if (spare_entries_.empty()) return table_.try_emplace(TableKey{std::string(key.text), key.hash}).first;
  auto entry = std::move(spare_entries_.back());
  spare_entries_.pop_back();
  entry.key().text = key.text;  // reuses the spare key's buffer
  entry.key().hash = key.hash;
  return table_.insert(std::move(entry)).position;
}

void FileGate::prune_idle_entries() {
  for (auto it = table_.begin(); it != table_.end();) {
    if (it->second.holders.load(std::memory_order_acquire) != 0) {
      ++it;
      continue;
    }
    auto idle = it++;
    auto entry = table_.extract(idle);
    // A table refills to the limit between two prunings; more spares would never be used.
    if (spare_entries_.size() <= kPruneAbove) spare_entries_.push_back(std::move(entry));
  }
}

std::optional<FileFailure> FileGate::record(const std::filesystem::path& path, const Admission& admission,
                                            std::string_view operation, bool deferrable, const FileFailure* outcome) {
  if (store_mutex_.broken()) return broken("FILE_DIAGNOSTIC_LOCK");
  return store_mutex_.locked([&]() -> std::optional<FileFailure> {
    if (outcome) {
      store_.record_failure(admission.key(), path_to_string(path), operation, deferrable, *outcome, clock_);
      records_.store(store_.size(), std::memory_order_release);
    } else {
      store_.record_success(admission.key(), clock_);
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

std::size_t FileGate::holders_of(const std::filesystem::path& path) {
  const PathRules rules = platform::native_path_rules();
  std::string key = path_to_string(path);
  if (rules == PathRules::Windows) key = file_gate_key(std::move(key), rules);
  const KeyProbe probe{key, std::hash<std::string_view>{}(key)};
  return table_mutex_.locked([&]() -> std::size_t {
    auto found = table_.find(probe);
    return found == table_.end() ? 0 : found->second.holders.load(std::memory_order_acquire);
  });
}

std::size_t FileGate::lock_table_size() {
  return table_mutex_.locked([&] { return table_.size(); });
}

}  // namespace quarnel
