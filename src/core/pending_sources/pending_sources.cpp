/*
 * Keeps a chosen folder or XML file under a token until a later command takes it. Storing replaces
 * whatever its table held, and taking removes the entry before judging its age. Folders and XML
 * files have separate tables and locks, so neither displaces the other.
 */
#include "core/pending_sources/pending_sources.h"

#include <atomic>
#include <cstdint>

#include "platform/process_id.h"

namespace quarnel {

namespace {

constexpr const char* kLockFailed = "SOURCE_LOCK_FAILED";
constexpr const char* kExpired = "SOURCE_SELECTION_EXPIRED";

}  // namespace

std::string unique_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  // The atomic increment gives concurrent threads different numbers; the process id keeps
  // processes running side by side apart.
  return std::to_string(platform::current_process_id()) + "-" + std::to_string(counter.fetch_add(1));
}

template <class Entry>
Result<bool> PendingSources::store(Table<Entry>& table, const std::string& token, Entry entry) {
  return table.lock.locked([&]() -> Result<bool> {
    if (table.lock.broken()) return failure(kLockFailed);
    // Drops the earlier selection, whose token then reports as expired.
    table.entries.clear();
    // Overwrites the empty time the callers pass, so the lifetime starts at storing.
    entry.created = clock_.steady_now();
    table.entries.insert_or_assign(token, std::move(entry));
    return true;
  });
}

template <class Entry>
Result<Entry> PendingSources::take(Table<Entry>& table, const std::string& token) {
  auto taken = table.lock.locked([&]() -> Result<Entry> {
    if (table.lock.broken()) return failure(kLockFailed);
    // Extracting removes the entry even when it proves too old below, so a second try with that
    // token fails too.
    auto node = table.entries.extract(token);
    if (node.empty()) return failure(kExpired);
    return std::move(node.mapped());
  });
  if (!taken) return taken;
  // An age of exactly the lifetime still passes.
  if (clock_.steady_now() - taken->created > kSelectionLifetime) return failure(kExpired);
  return taken;
}

Result<bool> PendingSources::store_pending_folder(const std::string& token, std::filesystem::path root,
                                                  ScanReport listing) {
  return store(folders_, token, PendingFolder{std::move(root), std::move(listing), {}});
}

Result<PendingFolder> PendingSources::take_pending_folder(const std::string& token) { return take(folders_, token); }

// An unknown token is no failure: erasing nothing also answers true.
Result<bool> PendingSources::drop_pending_folder(const std::string& token) {
  return folders_.lock.locked([&]() -> Result<bool> {
    if (folders_.lock.broken()) return failure(kLockFailed);
    folders_.entries.erase(token);
    return true;
  });
}

Result<bool> PendingSources::store_pending_xml(const std::string& token, std::string path) {
  return store(xml_files_, token, PendingXml{std::move(path), {}});
}

Result<PendingXml> PendingSources::take_pending_xml(const std::string& token) { return take(xml_files_, token); }

}  // namespace quarnel
