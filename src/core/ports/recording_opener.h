#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/ports/opener.h"

namespace quarnel {

// A stand-in for the desktop opener, for tests of the real program: it opens
// nothing and appends each request as one JSON line ({"kind", "target"}) to its file.
class RecordingOpener final : public Opener {
 public:
  explicit RecordingOpener(std::filesystem::path record) : record_(std::move(record)) {}

  std::optional<std::string> open_url(const std::string& url) override { return record("open_url", url); }
  std::optional<std::string> show_in_folder(const std::string& path) override { return record("show_in_folder", path); }
  std::optional<std::string> open_folder(const std::string& path) override { return record("open_folder", path); }

 private:
  std::optional<std::string> record(const std::string& kind, const std::string& target);

  const std::filesystem::path record_;
  std::mutex mutex_;
};

}  // namespace quarnel
