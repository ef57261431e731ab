#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/records/command_records.h"

namespace quarnel::testing_support {

// The report's relative paths in sorted order.
inline std::vector<std::string> relative_paths(const ScanReport& report) {
  std::vector<std::string> paths;
  for (const auto& entry : report.files) paths.push_back(entry.relative_path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Takes the check workers' ready notices for the test's lifetime (they arrive on a worker thread).
class ReadyNotices {
 public:
  ReadyNotices();
  ~ReadyNotices();
  ReadyNotices(const ReadyNotices&) = delete;
  ReadyNotices& operator=(const ReadyNotices&) = delete;
  // False when fewer than `count` notices came within a generous limit.
  bool wait_for(std::size_t count);
  std::vector<std::string> roots();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> roots_;
};

// A named pipe with an audio name: opening it hangs like a sleeping share until
// released (see faulty_files.h). Released at the latest when destroyed.
class HungFile {
 public:
  explicit HungFile(std::filesystem::path path);
  ~HungFile();
  HungFile(const HungFile&) = delete;
  HungFile& operator=(const HungFile&) = delete;
  void release();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool released_ = false;
};

}  // namespace quarnel::testing_support
