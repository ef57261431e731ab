#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace quarnel {

// Receipts handed to the page for exported files, so that it can ask for the
// file's folder later without naming a path itself. In memory for one run; a
// table already holding 33 receipts is emptied before the next one goes in.
class ExportReceipts {
 public:
  static constexpr std::size_t capacity = 33;

  void insert(std::string receipt, std::filesystem::path file) {
    std::lock_guard lock(mutex_);
    if (files_.size() >= capacity) files_.clear();
    files_[std::move(receipt)] = std::move(file);
  }
  std::optional<std::filesystem::path> find(const std::string& receipt) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(receipt);
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::filesystem::path> files_;
};

}  // namespace quarnel
