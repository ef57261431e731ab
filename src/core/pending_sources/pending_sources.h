#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "core/ports/clock.h"
#include "core/records/command_records.h"
#include "core/records/result.h"
#include "core/sync/breakable_mutex.h"

namespace quarnel {

inline constexpr std::chrono::seconds kSelectionLifetime{120};

// "{process id}-{n}" from one process-wide counter: selection tokens, the names of
// acknowledgement events and temporary files never repeat within a run.
std::string unique_suffix();

struct PendingFolder {
  std::filesystem::path root;  // canonical
  ScanReport listing;          // the first listing, with the folder's identity
  std::chrono::steady_clock::time_point created;
};

struct PendingXml {
  std::string path;  // as chosen
  std::chrono::steady_clock::time_point created;
};

// A folder or XML file read by a first command and waiting for the interface to
// confirm it. Each table holds at most one selection; a selection is used up by the
// first attempt to confirm it, whatever that attempt then finds.
class PendingSources {
 public:
  explicit PendingSources(const Clock& clock) : clock_(clock) {}

  Result<bool> store_pending_folder(const std::string& token, std::filesystem::path root, ScanReport listing);
  Result<PendingFolder> take_pending_folder(const std::string& token);
  Result<bool> drop_pending_folder(const std::string& token);

  Result<bool> store_pending_xml(const std::string& token, std::string path);
  Result<PendingXml> take_pending_xml(const std::string& token);

 private:
  template <class Entry>
  struct Table {
    BreakableMutex lock;
    std::map<std::string, Entry> entries;
  };

  template <class Entry>
  Result<bool> store(Table<Entry>& table, const std::string& token, Entry entry);
  template <class Entry>
  Result<Entry> take(Table<Entry>& table, const std::string& token);

  const Clock& clock_;
  Table<PendingFolder> folders_;
  Table<PendingXml> xml_files_;
};

}  // namespace quarnel
