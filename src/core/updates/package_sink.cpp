/*
 * Gathers incoming pieces into buffers and passes each full one to two threads, one writing, one
 * hashing. Buffers circulate from the spares to the filling one, then the queue, then back to the
 * spares; one mutex and one condition variable guard that traffic. The caller appends, then calls
 * finish for the hash; destroying the sink without it drops what is queued.
 */
#include "core/updates/package_sink.h"

#include <algorithm>
#include <utility>

namespace quarnel {

PackageSink::PackageSink(const std::filesystem::path& file, std::size_t buffer_bytes)
    : out_(file, std::ios::binary | std::ios::trunc), buffer_bytes_(buffer_bytes) {
  failed_ = !out_;
  filling_.reserve(buffer_bytes_);
  for (std::size_t i = 1; i < kBuffers; ++i) spare_.emplace_back().reserve(buffer_bytes_);
  // Both threads start even when the file did not open, so that close can join them in every case.
  writer_ = std::thread([this] { run(&PackageSink::write, written_); });
  hasher_thread_ = std::thread([this] { run(&PackageSink::hash, hashed_); });
}

PackageSink::~PackageSink() {
  {
    // Unfinished: what is still queued is dropped, the caller removes the file.
    std::lock_guard lock(mutex_);
    failed_ = true;
  }
  close();
}

bool PackageSink::failed() {
  std::lock_guard lock(mutex_);
  return failed_;
}

bool PackageSink::append(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t taken = std::min(buffer_bytes_ - filling_.size(), piece.size());
    filling_.insert(filling_.end(), piece.data(), piece.data() + taken);
    piece.remove_prefix(taken);
    if (filling_.size() == buffer_bytes_) hand_over();
  }
  return !failed();
}

void PackageSink::hand_over() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !spare_.empty() || failed_; });
  if (!failed_) {
    full_.push_back(std::exchange(filling_, std::move(spare_.back())));
    spare_.pop_back();
    changed_.notify_all();
  }
  // After a failure nothing was queued, so the buffer is emptied for reuse and append cannot loop
  // on a full one.
  filling_.clear();
}

void PackageSink::run(Step step, std::uint64_t& done) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return done < first_ + full_.size() || closing_; });
    if (done == first_ + full_.size()) return;
    // `done` counts from the start, the queue from `first_`: with first_ 3 and done 4 this is
    // full_[1].
    const std::vector<char>& buffer = full_[static_cast<std::size_t>(done - first_)];
    if (!failed_) {
      // The lock is released so that append and the other thread can go on, and because write
      // takes the same non-recursive mutex.
      lock.unlock();
      (this->*step)(buffer);
      lock.lock();
    }
    ++done;
    // A buffer goes back to the spares once both threads are past it.
    while (!full_.empty() && written_ > first_ && hashed_ > first_) {
      spare_.push_back(std::move(full_.front()));
      spare_.back().clear();
      full_.pop_front();
      ++first_;
    }
    changed_.notify_all();
  }
}

void PackageSink::write(const std::vector<char>& buffer) {
  out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  if (out_) return;
  std::lock_guard lock(mutex_);
  failed_ = true;
}

void PackageSink::hash(const std::vector<char>& buffer) {
  hasher_.update(std::string_view(buffer.data(), buffer.size()));
}

void PackageSink::close() {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
    changed_.notify_all();
  }
  // Joined without the lock, which the threads need to drain the queue.
  writer_.join();
  hasher_thread_.join();
  out_.close();
}

std::optional<Blake2b512> PackageSink::finish() {
  if (!filling_.empty()) hand_over();
  close();
  if (failed_ || !out_) return std::nullopt;
  return hasher_.finish();
}

}  // namespace quarnel
