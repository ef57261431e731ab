/*
 * Runs file system calls inside FileGate::run, so that the gate's exclusion, per-path lock,
 * deferral and recording apply to them. Each function hands the gate a path, an operation name,
 * whether the access may be deferred, and a lambda that does the work and turns an error code into
 * a FileFailure. The gate may answer without running the lambda, so results are built inside it
 * and come back only through the FileResult. A lambda must not enter the gate again for its own
 * path, whose lock its call already holds. The artwork functions share a GatedArtworkFile: opening
 * sets its path and file, which metadata, read and seek then use.
 */
#include "core/file_access/gated_operations.h"

namespace quarnel {

namespace {

// Takes the error apart from the value: the call that fills the value must have run first.
template <class T>
FileResult<T> os_outcome(std::optional<platform::OsErrorCode> error, T value) {
  if (error) return failure(FileFailure::os(*error));
  return value;
}

}  // namespace

FileResult<std::filesystem::directory_iterator> gated_open_listing(FileGate& gate, const std::filesystem::path& folder,
                                                                   std::string_view operation) {
  // Only the opening runs under the path's lock. The iterator outlives this call, so errors met
  // while advancing it reach the gate separately, through gated_entry_outcome.
  return gate.run(folder, operation, false, [&]() -> FileResult<std::filesystem::directory_iterator> {
    std::error_code error;
    // The error_code overload reports a failed opening as a value. The throwing overload would
    // leave the lambda by exception, and run would then mark the path's lock broken.
    std::filesystem::directory_iterator listing(folder, error);
    if (error) return failure(FileFailure::from(error));
    return listing;
  });
}

FileResult<bool> gated_entry_outcome(FileGate& gate, const std::filesystem::path& folder, std::error_code outcome,
                                     bool deferrable) {
  // The lambda touches no disk: it replays an outcome the caller already has, so that the gate
  // treats it like an access of its own. A clear error code counts as a success under the folder's
  // path.
  return gate.run(folder, gate_op::directory_entry, deferrable, [&]() -> FileResult<bool> {
    if (outcome) return failure(FileFailure::from(outcome));
    return true;
  });
}

FileResult<EntryType> gated_entry_type(FileGate& gate, const std::filesystem::directory_entry& entry) {
  return gate.run(entry.path(), gate_op::file_type, true, [&]() -> FileResult<EntryType> {
    FileMetadata type;
    if (auto error = platform::listed_entry_type(entry, type)) return failure(FileFailure::os(*error));
    return EntryType{type.is_directory, type.is_name_surrogate};
  });
}

FileResult<std::filesystem::path> gated_canonical(FileGate& gate, const std::filesystem::path& path,
                                                  std::string_view operation, bool deferrable) {
  return gate.run(path, operation, deferrable, [&] {
    std::filesystem::path canonical;
    // The call stays a statement of its own. C++ leaves the order of argument evaluation open, so
    // inside the os_outcome call the move could take the path before it was filled.
    const auto error = platform::canonical_path(path, canonical);
    return os_outcome(error, std::move(canonical));
  });
}

FileResult<FileMetadata> gated_metadata(FileGate& gate, const std::filesystem::path& path, std::string_view operation,
                                        bool deferrable) {
  return gate.run(path, operation, deferrable, [&] {
    FileMetadata metadata;
    const auto error = platform::file_metadata(path, true, metadata);
    return os_outcome(error, metadata);
  });
}

FileResult<FileMetadata> gated_link_metadata(FileGate& gate, const std::filesystem::path& path,
                                             std::string_view operation) {
  return gate.run(path, operation, false, [&] {
    FileMetadata metadata;
    // With false a final link is described itself; gated_metadata passes true and describes the
    // target.
    const auto error = platform::file_metadata(path, false, metadata);
    return os_outcome(error, metadata);
  });
}

FileResult<FileMetadata> gated_open_metadata(FileGate& gate, const std::filesystem::path& path,
                                             std::string_view operation) {
  // Opening and reading the metadata form one access: a single hold of the lock covers both, and a
  // failure of either is recorded under the same operation. The file is local to the lambda, so it
  // is gone before the lock is released.
  return gate.run(path, operation, true, [&]() -> FileResult<FileMetadata> {
    platform::ReadFile file;
    if (auto error = platform::ReadFile::open(path, file)) return failure(FileFailure::os(*error));
    FileMetadata metadata;
    const auto error = file.metadata(metadata);
    return os_outcome(error, metadata);
  });
}

FileResult<std::string> gated_folder_identity(FileGate& gate, const std::filesystem::path& folder) {
  return gate.run(folder, gate_op::index_root_identity, false, [&]() -> FileResult<std::string> {
    platform::FileIdentity identity;
    if (auto error = platform::file_identity(folder, identity)) return failure(FileFailure::os(*error));
    // The colons keep different identities apart: volume 1 with index 23:4 gives "1:23:4", volume
    // 12 with index 3:4 gives "12:3:4", and without separators both would read "1234".
    return std::to_string(identity.volume) + ":" + std::to_string(identity.index_high) + ":" +
           std::to_string(identity.index_low);
  });
}

// Passes the outcome through unchanged and notes its text on failure. A later success does not
// clear the text, so last_failure() may describe an access older than the latest one.
template <class T>
FileResult<T> GatedArtworkFile::remember(FileResult<T> outcome) {
  // The end of the file is no failure worth remembering.
  if (!outcome.ok() && (outcome.error().kind != "UnexpectedEof" || outcome.error().raw_os_error))
    last_failure_ = outcome.error().text;
  return outcome;
}

FileResult<GatedArtworkFile> file_gate_artwork_open(FileGate& gate, const std::filesystem::path& path) {
  return gate.run(path, gate_op::artwork_open, true, [&]() -> FileResult<GatedArtworkFile> {
    GatedArtworkFile handle;
    // Later accesses take their gate key from this path, so they queue and are recorded under the
    // same path as the opening. If the opening fails the handle is dropped, and the caller has
    // only the returned failure.
    handle.path_ = path;
    if (auto error = platform::ReadFile::open(path, handle.file_)) return failure(FileFailure::os(*error));
    return handle;
  });
}

FileResult<FileMetadata> file_gate_artwork_metadata(FileGate& gate, GatedArtworkFile& file) {
  // The gate has released the path's lock by the time remember runs. A failure the gate answers
  // itself, without touching the file, is remembered too.
  return file.remember(gate.run(file.path_, gate_op::artwork_metadata, true, [&] {
    FileMetadata metadata;
    const auto error = file.file_.metadata(metadata);
    return os_outcome(error, metadata);
  }));
}

FileResult<std::size_t> file_gate_artwork_read(FileGate& gate, GatedArtworkFile& file, std::span<char> buffer) {
  // Each read enters the gate anew, so another access to the same path may run between two reads.
  // The answer is the count the read reported, which is the only part of the buffer to rely on.
  return file.remember(gate.run(file.path_, gate_op::artwork_read, true, [&] {
    std::size_t got = 0;
    const auto error = file.file_.read(buffer.data(), buffer.size(), got);
    return os_outcome(error, got);
  }));
}

FileResult<std::uint64_t> file_gate_artwork_seek(FileGate& gate, GatedArtworkFile& file, platform::SeekOrigin origin,
                                                 std::int64_t offset) {
  return file.remember(gate.run(file.path_, gate_op::artwork_seek, true, [&] {
    std::uint64_t position = 0;
    const auto error = file.file_.seek(origin, offset, position);
    return os_outcome(error, position);
  }));
}

}  // namespace quarnel
