#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/file_access/diagnostics_store.h"
#include "core/file_access/file_failure.h"
#include "core/paths/path_text.h"
#include "core/ports/clock.h"
#include "core/records/result.h"
#include "core/sync/breakable_mutex.h"
#include "platform/thread.h"

namespace quarnel {

template <class T>
using FileResult = Result<T, FileFailure>;

// The one way into the user's music folders: refuses system folders, runs one
// access per path at a time (different paths side by side), answers a deferrable
// access from a recent failure instead of touching a failing disk, and hands
// every outcome to the diagnostics.
class FileGate {
 public:
  static constexpr std::size_t kPruneAbove = 256;

  explicit FileGate(const Clock& clock) : clock_(clock) {}
  FileGate(const FileGate&) = delete;
  FileGate& operator=(const FileGate&) = delete;

  // Runs `access` (a callable answering FileResult<T>) at most once under the
  // gate's rules and answers its outcome or the gate's own failure.
  template <class Access>
  std::invoke_result_t<Access> run(const std::filesystem::path& path, std::string_view operation, bool deferrable,
                                   Access&& access);

  FileAccessReport snapshot();
  void release_deferrals(const std::filesystem::path& folder);

  std::size_t lock_table_size();
  // How many accesses hold the path's lock, waiting or running: tests wait on it
  // instead of guessing how long a thread takes to queue.
  std::size_t holders_of(const std::filesystem::path& path);

 private:
  // An entry of the lock table: the per-path lock and the number of accesses that
  // hold it (waiting or running). The table owns the memory, not the lock: once no
  // access holds it, the next access starts a fresh lock in its place, and pruning
  // may drop the entry.
  struct PathSlot {
    std::optional<BreakableMutex> lock;
    std::atomic<std::size_t> holders{0};
  };
  // A key carries its hash, so that a call hashes its path once whether it finds
  // its entry or adds one.
  struct TableKey {
    std::string text;
    std::size_t hash = 0;
  };
  struct KeyProbe {
    std::string_view text;
    std::size_t hash = 0;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const TableKey& key) const noexcept { return key.hash; }
    std::size_t operator()(const KeyProbe& key) const noexcept { return key.hash; }
  };
  struct KeyEqual {
    using is_transparent = void;
    bool operator()(const auto& a, const auto& b) const { return a.text == b.text; }
  };
  using LockTable = std::unordered_map<TableKey, PathSlot, KeyHash, KeyEqual>;

  // A call that passed steps 1 to 5 holds its path's slot, and its lock, until it is destroyed.
  class Admission {
   public:
    Admission() = default;
    Admission(const Admission&) = delete;
    Admission& operator=(const Admission&) = delete;
    ~Admission() {
      if (!slot_) return;
      if (locked_) slot_->lock->unlock();
      // Last touch of the slot: once the count is 0, pruning may drop or reuse it.
      slot_->holders.fetch_sub(1, std::memory_order_release);
    }

    std::string_view key() const { return key_; }
    BreakableMutex& lock() const { return *slot_->lock; }

   private:
    friend class FileGate;
    std::string_view key_;  // the table's own copy, kept in place while this call holds the slot
    PathSlot* slot_ = nullptr;
    bool locked_ = false;
  };

  // Steps 1 to 5: fills `admission`, or answers the gate's failure.
  std::optional<FileFailure> admit(const std::filesystem::path& path, bool deferrable, Admission& admission);
  bool hold_slot(KeyProbe key, Admission& admission);
  LockTable::iterator add_entry(KeyProbe key);
  void prune_idle_entries();
  // While the store is sound and empty, a success has nothing to record or mark.
  bool success_needs_no_record() const {
    return !store_mutex_.broken() && records_.load(std::memory_order_acquire) == 0;
  }
  // Step 7; answers the gate's failure when the store is broken.
  std::optional<FileFailure> record(const std::filesystem::path& path, const Admission& admission,
                                    std::string_view operation, bool deferrable, const FileFailure* failure);

  const Clock& clock_;
  BreakableMutex table_mutex_;
  LockTable table_;
  // Pruned entries kept for reuse, so that walking many paths does not allocate on every call.
  std::vector<LockTable::node_type> spare_entries_;
  BreakableMutex store_mutex_;
  DiagnosticsStore store_;
  // How many records the store holds, readable without its lock: while it is 0 no
  // call can be deferred and no success has a record to mark. Records are only
  // added for the key whose per-path lock the recording call holds, so a call
  // that sees 0 cannot miss a record of its own key.
  std::atomic<std::size_t> records_{0};
};

// The gate's failures of its own.
FileFailure system_directory_excluded();

template <class Access>
std::invoke_result_t<Access> FileGate::run(const std::filesystem::path& path, std::string_view operation,
                                           bool deferrable, Access&& access) {
  Admission admission;
  if (auto refused = admit(path, deferrable, admission)) [[unlikely]]
    return failure(std::move(*refused));
  auto outcome = [&]() -> std::invoke_result_t<Access> {
    const platform::QuietCriticalErrors quiet;
    if (quiet.failure()) [[unlikely]]
      return failure(FileFailure::os(*quiet.failure()));
    try {
      return access();
    } catch (...) {
      admission.lock().mark_broken();  // later holders of this path's lock must not trust it
      throw;
    }
  }();
  if (outcome.ok() && success_needs_no_record()) [[likely]]
    return outcome;
  if (auto refused = record(path, admission, operation, deferrable, outcome.ok() ? nullptr : &outcome.error()))
    return failure(std::move(*refused));  // the value is dropped, which closes what it opened
  return outcome;
}

}  // namespace quarnel
