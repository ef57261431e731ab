#include "core/updates/package_sink.h"

#include <algorithm>
#include <utility>

namespace quarnel {

PackageSink::PackageSink(const std::filesystem::path& file, std::size_t buffer_bytes)
    : out_(file, std::ios::binary | std::ios::trunc), buffer_bytes_(buffer_bytes) {
  failed_ = !out_;
  filling_.reserve(buffer_bytes_);
  for (std::size_t i = 1; i < kBuffers; ++i) spare_.emplace_back().reserve(buffer_bytes_);
  worker_ = std::thread([this] { work(); });
}

PackageSink::~PackageSink() {
  {
    // Unfinished: what is still queued is dropped, the caller removes the file.
    std::lock_guard lock(mutex_);
    failed_ = true;
  }
  close();
}

bool PackageSink::append(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t room = buffer_bytes_ - filling_.size();
    const std::size_t taken = std::min(room, piece.size());
    filling_.insert(filling_.end(), piece.data(), piece.data() + taken);
    piece.remove_prefix(taken);
    if (filling_.size() == buffer_bytes_) hand_over();
  }
  return !failed();
}

bool PackageSink::failed() {
  std::lock_guard lock(mutex_);
  return failed_;
}

void PackageSink::hand_over() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !spare_.empty() || failed_; });
  if (failed_) {
    filling_.clear();  // nothing more reaches the disk; keep the buffer for the caller's next piece
    return;
  }
  full_.push_back(std::exchange(filling_, std::move(spare_.back())));
  spare_.pop_back();
  filling_.clear();
  changed_.notify_all();
}

void PackageSink::work() {
  for (;;) {
    std::vector<char> buffer;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !full_.empty() || closing_; });
      if (full_.empty()) return;
      buffer = std::move(full_.front());
      full_.pop_front();
      if (failed_) {
        buffer.clear();
        spare_.push_back(std::move(buffer));
        changed_.notify_all();
        continue;
      }
    }
    out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    hasher_.update(std::string_view(buffer.data(), buffer.size()));
    const bool written = static_cast<bool>(out_);
    buffer.clear();
    std::lock_guard lock(mutex_);
    if (!written) failed_ = true;
    spare_.push_back(std::move(buffer));
    changed_.notify_all();
  }
}

void PackageSink::close() {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
    changed_.notify_all();
  }
  worker_.join();
  out_.close();
}

std::optional<Blake2b512> PackageSink::finish() {
  if (!filling_.empty()) hand_over();
  close();
  if (failed_ || !out_) return std::nullopt;
  return hasher_.finish();
}

}  // namespace quarnel
