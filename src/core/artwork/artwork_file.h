#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/file_access/file_gate.h"
#include "core/file_access/gated_operations.h"
#include "core/records/result.h"

namespace quarnel {

// The open audio file as the container readers see it. Every failure other than
// reaching the end of the file lands in the failure slot, the latest one winning;
// the extraction answers that slot whatever the reader found.
class ArtworkFile {
 public:
  virtual ~ArtworkFile() = default;
  virtual Result<std::uint64_t> length() = 0;
  virtual Result<std::uint64_t> seek(platform::SeekOrigin origin, std::int64_t offset) = 0;
  // Up to buffer.size() bytes; 0 at the end of the file.
  virtual Result<std::size_t> read(std::span<char> buffer) = 0;
  virtual std::optional<std::string> failure_slot() const = 0;
};

// The audio file opened through the file gate ("artwork-open" and the other artwork operations).
class GatedArtworkSource final : public ArtworkFile {
 public:
  GatedArtworkSource(FileGate& gate, GatedArtworkFile file) : gate_(gate), file_(std::move(file)) {}
  Result<std::uint64_t> length() override;
  Result<std::uint64_t> seek(platform::SeekOrigin origin, std::int64_t offset) override;
  Result<std::size_t> read(std::span<char> buffer) override;
  std::optional<std::string> failure_slot() const override { return file_.last_failure(); }

 private:
  FileGate& gate_;
  GatedArtworkFile file_;
};

}  // namespace quarnel
