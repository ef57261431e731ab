/*
 * Lets picture extraction read an audio file through the file gate: each operation passes the same
 * gate and file on, and a gate failure is reduced to its text.
 */
#include "core/artwork/artwork_file.h"

namespace quarnel {

namespace {

template <class T>
Result<T> as_text_result(FileResult<T> outcome) {
  // Only the text survives, so callers cannot tell kinds of failure apart.
  if (!outcome) return failure(outcome.error().text);
  return std::move(*outcome);
}

}  // namespace

Result<std::uint64_t> GatedArtworkSource::length() {
  // Asked of the gate on each call; no length is remembered.
  auto metadata = file_gate_artwork_metadata(gate_, file_);
  if (!metadata) return failure(metadata.error().text);
  return metadata->size;
}

Result<std::uint64_t> GatedArtworkSource::seek(platform::SeekOrigin origin, std::int64_t offset) {
  return as_text_result(file_gate_artwork_seek(gate_, file_, origin, offset));
}

Result<std::size_t> GatedArtworkSource::read(std::span<char> buffer) {
  return as_text_result(file_gate_artwork_read(gate_, file_, buffer));
}

}  // namespace quarnel
