#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

#include "core/records/result.h"
#include "core/sync/breakable_mutex.h"

namespace quarnel {

// Receipts handed to the page for exported files, so that it can ask for the
// file's folder later without naming a path itself. In memory for one run; a
// table already holding 33 receipts is emptied before the next one goes in.
class ExportReceipts {
 public:
  static constexpr std::size_t capacity = 33;

  // Nothing, or "EXPORT_RECEIPT_LOCK" when an earlier holder failed inside the lock.
  std::optional<std::string> insert(std::string receipt, std::filesystem::path file) {
    if (mutex_.broken()) return "EXPORT_RECEIPT_LOCK";
    mutex_.locked([&] {
      if (files_.size() >= capacity) files_.clear();
      files_[std::move(receipt)] = std::move(file);
    });
    return std::nullopt;
  }
  // The file of a receipt, "EXPORT_RECEIPT_UNKNOWN" or "EXPORT_RECEIPT_LOCK".
  Result<std::filesystem::path> find(const std::string& receipt) {
    if (mutex_.broken()) return failure("EXPORT_RECEIPT_LOCK");
    return mutex_.locked([&]() -> Result<std::filesystem::path> {
      auto it = files_.find(receipt);
      if (it == files_.end()) return failure("EXPORT_RECEIPT_UNKNOWN");
      return it->second;
    });
  }

 private:
  BreakableMutex mutex_;
  std::unordered_map<std::string, std::filesystem::path> files_;
};

}  // namespace quarnel
