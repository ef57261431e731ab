#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/ports/clock.h"

namespace quarnel::testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Writes a file (creating its folders) and answers its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes = "x") const;
  std::filesystem::path folder(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

std::string read_text(const std::filesystem::path& path);

// A clock the test moves by hand.
class ManualClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point steady_now() const override { return steady_; }
  std::int64_t unix_ms() const override { return unix_ms_; }
  void advance(std::chrono::milliseconds by) {
    steady_ += by;
    unix_ms_ += by.count();
  }

 private:
  std::chrono::steady_clock::time_point steady_{std::chrono::hours(1000)};
  std::int64_t unix_ms_ = 1'700'000'000'000;
};

}  // namespace quarnel::testing_support
