#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/updates/minisign.h"

namespace quarnel {

// Writes and hashes a package on a thread of its own while the next pieces
// arrive. Pieces are gathered into a few large buffers that take turns, so the
// receiving side waits only when the disk or the hash falls behind.
class PackageSink {
 public:
  static constexpr std::size_t kBufferBytes = 1u << 20;
  static constexpr std::size_t kBuffers = 4;

  explicit PackageSink(const std::filesystem::path& file, std::size_t buffer_bytes = kBufferBytes);
  ~PackageSink();
  PackageSink(const PackageSink&) = delete;
  PackageSink& operator=(const PackageSink&) = delete;

  // True once the file could not be opened or written: the transfer should stop.
  bool failed();
  // False once failed.
  bool append(std::string_view piece);
  // Writes what is left, closes the file and hands back the hash of every byte
  // appended; an empty result when a write failed.
  std::optional<Blake2b512> finish();

 private:
  void hand_over();
  void work();
  void close();

  std::ofstream out_;
  PackageHasher hasher_;
  std::vector<char> filling_;
  std::size_t buffer_bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<char>> full_;
  std::vector<std::vector<char>> spare_;
  bool closing_ = false;
  bool failed_ = false;
  std::thread worker_;
};

}  // namespace quarnel
