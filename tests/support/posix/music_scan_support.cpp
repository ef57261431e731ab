/*
 * Collects the check pool's ready notices and makes pipes that hang whoever opens them until
 * released.
 */
#include "support/music_scan_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/music_folders/check_pool.h"
#include "support/faulty_files.h"

namespace quarnel::testing_support {

ReadyNotices::ReadyNotices() {
  set_checks_ready_notifier([this](const std::string& root) {
    std::lock_guard lock(mutex_);
    roots_.push_back(root);
    changed_.notify_all();
  });
}

// The notifier holds `this`, so it is replaced by an empty one before the members go.
ReadyNotices::~ReadyNotices() { set_checks_ready_notifier(std::function<void(const std::string&)>()); }

bool ReadyNotices::wait_for(std::size_t count) {
  std::unique_lock lock(mutex_);
  // Counts notices that came before the call too, so none is missed.
  return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return roots_.size() >= count; });
}

std::vector<std::string> ReadyNotices::roots() {
  std::lock_guard lock(mutex_);
  return roots_;
}

HungFile::HungFile(std::filesystem::path path) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0644) != 0)
    throw std::filesystem::filesystem_error("mkfifo", path_, {errno, std::generic_category()});
  block_on_open(path_);
}

HungFile::~HungFile() { release(); }

void HungFile::release() {
  if (released_) return;
  // Set first, so the destructor does nothing after an explicit release.
  released_ = true;
  // Read-write never waits itself, and lets the waiting reader through.
  const int fd = ::open(path_.c_str(), O_RDWR);
  if (fd >= 0) ::close(fd);
}

}  // namespace quarnel::testing_support
