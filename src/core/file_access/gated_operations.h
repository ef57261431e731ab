#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/file_access/file_gate.h"
#include "platform/files.h"

namespace quarnel {

// The operation names the gate records accesses under.
namespace gate_op {
inline constexpr std::string_view read_directory = "read-directory";
inline constexpr std::string_view directory_entry = "directory-entry";
inline constexpr std::string_view file_type = "file-type";
inline constexpr std::string_view canonicalize_directory = "canonicalize-directory";
inline constexpr std::string_view canonicalize_file = "canonicalize-file";
inline constexpr std::string_view open_audio = "open-audio";
inline constexpr std::string_view audio_open = "audio-open";
inline constexpr std::string_view audio_path_check = "audio-path-check";
inline constexpr std::string_view canonicalize = "canonicalize";
inline constexpr std::string_view metadata = "metadata";
inline constexpr std::string_view directory_metadata = "directory-metadata";
inline constexpr std::string_view probe_directory = "probe-directory";
inline constexpr std::string_view prepare_directory = "prepare-directory";
inline constexpr std::string_view add_directory = "add-directory";
inline constexpr std::string_view commit_directory = "commit-directory";
inline constexpr std::string_view index_root_identity = "index-root-identity";
inline constexpr std::string_view artwork_open = "artwork-open";
inline constexpr std::string_view artwork_metadata = "artwork-metadata";
inline constexpr std::string_view artwork_read = "artwork-read";
inline constexpr std::string_view artwork_seek = "artwork-seek";
}  // namespace gate_op

using platform::FileMetadata;

// The type of a listed entry, from the listing itself.
struct EntryType {
  bool is_directory = false;
  bool is_name_surrogate = false;
};

// Opens a folder's listing ("read-directory", "probe-directory", "prepare-directory",
// "add-directory", "commit-directory"; none is deferrable). An empty folder gives an
// empty listing.
FileResult<std::filesystem::directory_iterator> gated_open_listing(FileGate& gate, const std::filesystem::path& folder,
                                                                   std::string_view operation);

// Hands the outcome of reading one entry of `folder`'s listing to the gate, so that
// entry failures are recorded under the folder ("directory-entry").
FileResult<bool> gated_entry_outcome(FileGate& gate, const std::filesystem::path& folder, std::error_code outcome,
                                     bool deferrable);

// "file-type", keyed by the entry's path.
FileResult<EntryType> gated_entry_type(FileGate& gate, const std::filesystem::directory_entry& entry);

// The canonical path, links resolved ("canonicalize-directory", "canonicalize-file",
// "canonicalize").
FileResult<std::filesystem::path> gated_canonical(FileGate& gate, const std::filesystem::path& path,
                                                  std::string_view operation, bool deferrable);

// Metadata following links ("metadata", "directory-metadata").
FileResult<FileMetadata> gated_metadata(FileGate& gate, const std::filesystem::path& path, std::string_view operation,
                                        bool deferrable);

// Metadata of the path itself, a final link not followed ("audio-path-check"; not deferrable).
FileResult<FileMetadata> gated_link_metadata(FileGate& gate, const std::filesystem::path& path,
                                             std::string_view operation);

// Opens the file for reading, reads its metadata through the open file and closes
// it ("open-audio", "audio-open"; deferrable).
FileResult<FileMetadata> gated_open_metadata(FileGate& gate, const std::filesystem::path& path,
                                             std::string_view operation);

// The folder identity "{volume}:{index high}:{index low}" ("index-root-identity").
FileResult<std::string> gated_folder_identity(FileGate& gate, const std::filesystem::path& folder);

// An audio file opened for the embedded-artwork reader. Every access runs through
// the gate under the path it was opened with; the text of the last failure is kept.
class GatedArtworkFile {
 public:
  const std::filesystem::path& path() const { return path_; }
  const std::optional<std::string>& last_failure() const { return last_failure_; }

 private:
  friend FileResult<GatedArtworkFile> file_gate_artwork_open(FileGate& gate, const std::filesystem::path& path);
  friend FileResult<FileMetadata> file_gate_artwork_metadata(FileGate& gate, GatedArtworkFile& file);
  friend FileResult<std::size_t> file_gate_artwork_read(FileGate& gate, GatedArtworkFile& file, std::span<char> buffer);
  friend FileResult<std::uint64_t> file_gate_artwork_seek(FileGate& gate, GatedArtworkFile& file,
                                                          platform::SeekOrigin origin, std::int64_t offset);
  template <class T>
  FileResult<T> remember(FileResult<T> outcome);

  std::filesystem::path path_;
  platform::ReadFile file_;
  std::optional<std::string> last_failure_;
};

FileResult<GatedArtworkFile> file_gate_artwork_open(FileGate& gate, const std::filesystem::path& path);
FileResult<FileMetadata> file_gate_artwork_metadata(FileGate& gate, GatedArtworkFile& file);
FileResult<std::size_t> file_gate_artwork_read(FileGate& gate, GatedArtworkFile& file, std::span<char> buffer);
FileResult<std::uint64_t> file_gate_artwork_seek(FileGate& gate, GatedArtworkFile& file, platform::SeekOrigin origin,
                                                 std::int64_t offset);

}  // namespace quarnel
