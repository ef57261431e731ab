#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/updates/minisign.h"

namespace quarnel {

// Writes and hashes a package while the next pieces arrive, the disk and the hash
// each on a thread of its own. Pieces are gathered into a few large buffers that
// take turns, so the receiving side waits only when one of them falls behind.
class PackageSink {
 public:
  static constexpr std::size_t kBufferBytes = 1u << 20;
  static constexpr std::size_t kBuffers = 6;

  explicit PackageSink(const std::filesystem::path& file, std::size_t buffer_bytes = kBufferBytes);
  ~PackageSink();
  PackageSink(const PackageSink&) = delete;
  PackageSink& operator=(const PackageSink&) = delete;

  // True once the file could not be opened or written: the transfer should stop.
  bool failed();
  // False once failed.
  bool append(std::string_view piece);
  // Writes what is left, closes the file and hands back the hash of every byte
  // appended; none when a write failed.
  std::optional<Blake2b512> finish();

 private:
  using Step = void (PackageSink::*)(const std::vector<char>&);
  void hand_over();
  // Runs `step` on every full buffer in turn; `done` counts the buffers it passed.
  void run(Step step, std::uint64_t& done);
  void write(const std::vector<char>& buffer);
  void hash(const std::vector<char>& buffer);
  void close();

  std::ofstream out_;
  PackageHasher hasher_;
  std::vector<char> filling_;
  std::size_t buffer_bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<char>> full_;  // elements stay in place while the threads read them
  std::uint64_t first_ = 0;             // the number of full_.front() since the start
  std::uint64_t written_ = 0;
  std::uint64_t hashed_ = 0;
  std::vector<std::vector<char>> spare_;
  bool closing_ = false;
  bool failed_ = false;
  std::thread writer_;
  std::thread hasher_thread_;
};

}  // namespace quarnel
