/*
 * Stores the scan result of a music folder as a checksummed JSON file and restores it later. A
 * save filters the report's paths, wraps the manifest in an envelope with its SHA-256, writes that
 * to a temporary file, validates it by reading it back, and then moves it over the current file,
 * after keeping a valid current file as the previous one. A load applies the same validation to
 * the current file and falls back to the previous one. Paths are compared by their file gate keys,
 * and a manifest is accepted only for the folder whose key and identity it carries.
 */
#include "core/music_folders/folder_index.h"

#include <sodium.h>

#include <array>
#include <atomic>

#include "core/file_access/gated_operations.h"
#include "core/paths/path_text.h"
#include "core/records/index_writers.h"
#include "platform/files.h"
#include "platform/process_id.h"

namespace quarnel {

namespace {

// Counted in bytes of the relative text, before it is joined to the folder.
constexpr std::size_t kRelativePathLimit = 32'000;

// Writes two lower-case digits per byte, high half first, so 0x3a becomes "3a". Stored checksums
// are compared as text, so a change of letter case here would invalidate existing index files and
// rename them.
std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0x0f]);
  }
  return hex;
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows reserves these names whatever extension follows, so the test uses the text before the
// first dot, without trailing spaces: "con .mp3" gives "con ", then "CON", and is refused. "COM0"
// and "COM10" pass, because the stem must be four characters long and end in 1 to 9.
bool is_device_name(std::string_view component) {
  std::string stem(component.substr(0, component.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = ascii_upper(c);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

bool component_allowed(std::string_view component, PathRules rules) {
  if (component.find_first_not_of(". ") == std::string_view::npos) return false;  // empty, ".", ".." and the like
  // The cast matters where char is signed: bytes of non-ASCII UTF-8 text would otherwise be
  // negative and count as control characters.
  for (char c : component)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  if (rules != PathRules::Windows) return true;
  // Refusing the colon also keeps drive prefixes and NTFS stream names out of a component.
  return component.find_first_of("<>:\"|?*") == std::string_view::npos && !is_device_name(component);
}

std::string os_text(platform::OsErrorCode code) { return platform::os_error_text(code); }

// Works on its own copy of the path. Only the last extension changes: "ab.json" with "previous"
// becomes "ab.previous", and "write-7-0.tmp" with "previous.tmp" becomes "write-7-0.previous.tmp".
std::filesystem::path with_extension(std::filesystem::path path, std::string_view extension) {
  return path.replace_extension(extension);
}

// Numbers the saves of this process; together with the process id it keeps the temporary names of
// concurrent saves apart.
std::atomic<std::uint64_t>& save_counter() {
  static std::atomic<std::uint64_t> counter{0};
  return counter;
}

// The temporary files of one save, removed unless the save moved them into place.
class SaveLeftovers {
 public:
  // The second path is built from the member, not from the moved-from parameter, so temporary_
  // must stay declared before previous_copy_.
  explicit SaveLeftovers(std::filesystem::path temporary)
      : temporary_(std::move(temporary)), previous_copy_(with_extension(temporary_, "previous.tmp")) {}
  ~SaveLeftovers() {
    // After a successful move the file is no longer under its temporary name, so a failed removal
    // is expected, and a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    std::filesystem::remove(previous_copy_, ignored);
  }
  const std::filesystem::path& temporary() const { return temporary_; }
  const std::filesystem::path& previous_copy() const { return previous_copy_; }

 private:
  std::filesystem::path temporary_;
  std::filesystem::path previous_copy_;
};

// The caller must have bounded `expected_size`, since the buffer is allocated from it at once. The
// size is only a hint: a file that grew since it was measured is still read, up to the limit.
Result<std::string> read_bounded(const std::filesystem::path& file, std::uint64_t expected_size) {
  platform::ReadFile handle;
  if (auto error = platform::ReadFile::open(file, handle)) return failure(os_text(*error));
  // The spare byte lets an unchanged file end without growing the buffer: for 100 bytes the buffer
  // holds 101, and the next read asks for one byte and gets none.
  std::string bytes(static_cast<std::size_t>(expected_size) + 1, '\0');
  std::size_t total = 0;
  for (;;) {
    if (total == bytes.size()) {
      if (bytes.size() > kIndexFileLimit) break;
      // Growth stops one byte above the limit. Filling that last byte proves the file too large
      // without reading the rest.
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, kIndexFileLimit + 1));
    }
    std::size_t got = 0;
    if (auto error = handle.read(bytes.data() + total, bytes.size() - total, got)) return failure(os_text(*error));
    if (got == 0) break;
    total += got;
  }
  if (total > kIndexFileLimit) return failure("INDEX_TOO_LARGE");
  bytes.resize(total);
  return bytes;
}

// A failed lookup answers false, so a destination that does not exist yet can be written. Links
// are not followed, because the link itself is what must be noticed.
bool names_link_or_folder(const std::filesystem::path& path) {
  platform::FileMetadata metadata;
  if (platform::file_metadata(path, false, metadata)) return false;
  return metadata.is_name_surrogate || metadata.is_directory;
}

bool exists_following_links(const std::filesystem::path& path) {
  platform::FileMetadata metadata;
  return !platform::file_metadata(path, true, metadata);
}

}  // namespace

// Hashing the key gives a name of fixed length with no characters from the path, and spellings of
// a folder that share a key share one file.
std::filesystem::path index_file_path(const std::filesystem::path& index_folder, const std::filesystem::path& folder) {
  return index_folder / (sha256_hex(file_gate_key(path_to_string(folder))) + ".json");
}

Result<std::string> read_folder_identity(FileGate& gate, const std::filesystem::path& folder) {
  auto identity = gated_folder_identity(gate, folder);
  if (!identity) return failure("INDEX_ROOT_IDENTITY: " + identity.error().text);
  return std::move(identity.value());
}

// Checks each component before appending it. Under Windows rules both slashes separate, so
// "Rock/a.mp3" below "D:\Music" becomes "D:\Music\Rock\a.mp3"; elsewhere a backslash is an
// ordinary character. A leading, doubled or trailing separator yields an empty component and is
// refused, as is "..", so the text cannot climb out of the folder. Links on disk are not examined
// here.
Result<std::string> resolve_index_entry_text(std::string_view folder, std::string_view relative, PathRules rules) {
  if (relative.empty() || relative.size() > kRelativePathLimit) return failure("INDEX_PATH_INVALID");
  const char native_separator = rules == PathRules::Windows ? '\\' : '/';
  std::string joined(folder);
  // A folder that already ends in a separator, such as "/", must not get a second one.
  if (joined.empty() || (joined.back() != '/' && joined.back() != native_separator)) joined.push_back(native_separator);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end =
        rules == PathRules::Windows ? relative.find_first_of("/\\", start) : relative.find('/', start);
    const std::string_view component = relative.substr(start, end == std::string_view::npos ? end : end - start);
    if (!component_allowed(component, rules)) return failure("INDEX_PATH_INVALID");
    joined += component;
    if (end == std::string_view::npos) break;
    joined.push_back(native_separator);
    start = end + 1;
  }
  // Both tests see the whole joined text, including the folder's own part.
  if (is_system_directory_path(joined, rules) || !is_audio_extension(joined, rules))
    return failure("INDEX_PATH_EXCLUDED");
  return joined;
}

Result<std::filesystem::path> resolve_index_entry_path(const std::filesystem::path& folder, std::string_view relative) {
  auto joined = resolve_index_entry_text(path_to_string(folder), relative);
  if (!joined) return failure(joined.take_error());
  return std::filesystem::path(std::move(joined.value()));
}

// Nothing means valid. The relative path joined to the folder must have the same key as the stored
// absolute path, and that key must be new to `seen`. The comparison runs before the insertion, so
// a mismatched entry does not use up the key for a later correct one.
std::optional<std::string> validate_index_entry(std::string_view folder, const MusicEntry& entry, SeenKeys& seen,
                                                PathRules rules) {
  auto resolved = resolve_index_entry_text(folder, entry.relative_path, rules);
  if (!resolved) return resolved.take_error();
  std::string key = file_gate_key(std::move(resolved.value()), rules);
  if (key != file_gate_key(entry.absolute_path, rules) || !seen.insert(std::move(key)).second)
    return "INDEX_ENTRY_INVALID";
  return std::nullopt;
}

// Callers keep a separate set for pending paths, so a path may appear among both the files and the
// pending paths, but not twice in one list.
std::optional<std::string> validate_pending_path(std::string_view folder, std::string_view relative, SeenKeys& seen,
                                                 PathRules rules) {
  auto resolved = resolve_index_entry_text(folder, relative, rules);
  if (!resolved) return resolved.take_error();
  if (!seen.insert(file_gate_key(std::move(resolved.value()), rules)).second) return "INDEX_ENTRY_INVALID";
  return std::nullopt;
}

std::optional<std::string> validate_manifest(const Manifest& manifest, const std::filesystem::path& folder,
                                             FileGate& gate) {
  const std::string folder_text = path_to_string(folder);
  // These comparisons need no disk access, so they come before the identity is read.
  if (manifest.schema != 1 || manifest.root != file_gate_key(folder_text)) return "INDEX_SOURCE_OR_SCHEMA_INVALID";
  auto identity = read_folder_identity(gate, folder);
  if (!identity) return identity.take_error();
  if (manifest.identity != *identity) return "INDEX_SOURCE_OR_SCHEMA_INVALID";
  // Each count is bounded before the sum is formed, so the sum cannot wrap. The sum has its own
  // test: 60,000 files with 15,000 pending fail although each count is under 70,000.
  if (manifest.files.size() > kIndexEntryLimit || manifest.pending > kIndexEntryLimit ||
      manifest.files.size() + manifest.pending > kIndexEntryLimit || manifest.visited > kIndexVisitedLimit)
    return "INDEX_SOURCE_OR_SCHEMA_INVALID";
  SeenKeys files;
  files.reserve(manifest.files.size());
  for (const MusicEntry& entry : manifest.files)
    if (auto invalid = validate_index_entry(folder_text, entry, files)) return invalid;
  // A bare count without listed paths is accepted; once paths are listed, their number must match
  // it.
  if (!manifest.pending_paths.empty() && manifest.pending_paths.size() != manifest.pending)
    return "INDEX_ENTRY_INVALID";
  SeenKeys pending;
  for (const std::string& path : manifest.pending_paths)
    if (auto invalid = validate_pending_path(folder_text, path, pending)) return invalid;
  return std::nullopt;
}

Result<Manifest> validate_index_file(const std::filesystem::path& file, const std::filesystem::path& folder,
                                     FileGate& gate) {
  platform::FileMetadata metadata;
  if (auto error = platform::file_metadata(file, false, metadata)) return failure(os_text(*error));
  // Tested before opening, so a link, folder or oversized file is never read, and read_bounded
  // gets a size within its limit.
  if (metadata.is_name_surrogate || metadata.is_directory || metadata.size > kIndexFileLimit)
    return failure("INDEX_FILE_INVALID");
  auto bytes = read_bounded(file, metadata.size);
  if (!bytes) return failure(bytes.take_error());
  auto envelope = read_envelope(*bytes);
  if (!envelope) return failure("INDEX_JSON_INVALID");
  // The checksum covers the payload text as held in the envelope, so the manifest is parsed only
  // after that text has matched.
  if (envelope->schema != 1 || envelope->sha256 != sha256_hex(envelope->payload))
    return failure("INDEX_INTEGRITY_INVALID");
  auto manifest = read_manifest(envelope->payload);
  if (!manifest) return failure("INDEX_PAYLOAD_INVALID");
  if (auto invalid = validate_manifest(*manifest, folder, gate)) return failure(std::move(*invalid));
  return std::move(manifest.value());
}

Result<std::optional<ScanReport>> load_music_index(const std::filesystem::path& index_folder,
                                                   const std::filesystem::path& folder, FileGate& gate) {
  platform::FileMetadata storage;
  // A failed lookup is let through: for an index folder that does not exist, the test below then
  // answers that there is no index.
  if (!platform::file_metadata(index_folder, false, storage) && (storage.is_name_surrogate || !storage.is_directory))
    return failure("INDEX_STORAGE_INVALID");
  const auto current = index_file_path(index_folder, folder);
  const auto previous = with_extension(current, "previous");
  if (!exists_following_links(current) && !exists_following_links(previous)) return std::optional<ScanReport>();

  std::optional<std::string> warning;
  auto manifest = validate_index_file(current, folder, gate);
  if (!manifest) {
    // Also reached when the current file is missing and only the previous one exists. If both
    // fail, the error gives the reason for the current file.
    auto fallback = validate_index_file(previous, folder, gate);
    if (!fallback) return failure("INDEX_REBUILD_REQUIRED: " + manifest.error());
    warning = "INDEX_PREVIOUS_RESTORED: " + manifest.error();
    manifest = std::move(fallback);
  }

  ScanReport report;
  // The manifest holds pending paths as relative text, while the report needs them joined to the
  // folder.
  for (const std::string& relative : manifest->pending_paths) {
    auto resolved = resolve_index_entry_path(folder, relative);
    if (!resolved) return failure(resolved.take_error());
    report.pending_paths.push_back(std::move(resolved.value()));
  }
  report.root = path_to_string(folder);
  report.files = std::move(manifest->files);
  report.pending_checks = report.pending_paths.size();
  for (std::size_t i = 0; i < report.pending_paths.size() && i < 20; ++i)
    report.waiting_paths.push_back(path_to_string(report.pending_paths[i]));
  report.source_identity = std::move(manifest->identity);
  report.index_warning = std::move(warning);
  report.unreadable = manifest->unreadable;
  report.excluded_directories = manifest->excluded_directories;
  report.truncated = manifest->truncated;
  report.cache_hit = true;
  report.root_readable = true;
  report.restored = true;
  return std::optional<ScanReport>(std::move(report));
}

std::optional<std::string> replace_index_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Checked right before the move, so neither a link nor a folder under the index name gets
  // replaced.
  if (names_link_or_folder(to)) return "INDEX_DESTINATION_INVALID";
  if (auto error = platform::replace_file_write_through(from, to)) return os_text(*error);
  return std::nullopt;
}

Result<std::vector<std::string>> save_music_index(const std::filesystem::path& index_folder,
                                                  const std::filesystem::path& folder, const ScanReport& report,
                                                  FileGate& gate, std::int64_t now_ms,
                                                  const IndexSaveHook& after_step) {
  const std::string folder_text = path_to_string(folder);
  // An unreadable folder must not replace a good index with an empty result. The roots are
  // compared by key, so another spelling of the same folder is accepted.
  if (!report.root_readable || file_gate_key(folder_text) != file_gate_key(report.root))
    return failure("INDEX_UNREADABLE_SOURCE");
  std::error_code created;
  std::filesystem::create_directories(index_folder, created);
  if (created) return failure(FileFailure::from(created).text);
  platform::FileMetadata storage;
  if (auto error = platform::file_metadata(index_folder, false, storage)) return failure(os_text(*error));
  if (storage.is_name_surrogate) return failure("INDEX_STORAGE_INVALID");

  std::vector<std::string> skipped;
  Manifest manifest;
  SeenKeys files;
  files.reserve(report.files.size());
  for (const MusicEntry& entry : report.files) {
    // A returned value means the entry was refused. It is left out here because validate_manifest
    // would reject the whole manifest for a single bad entry.
    if (validate_index_entry(folder_text, entry, files)) skipped.push_back(entry.absolute_path);
    else manifest.files.push_back(entry);
  }
  SeenKeys pending;
  for (const auto& path : report.pending_paths) {
    std::string text = path_to_string(path);
    auto relative = relative_text_below(text, folder_text);
    // A path outside the folder has no relative text and is skipped like an invalid or repeated
    // one.
    if (relative && !validate_pending_path(folder_text, *relative, pending))
      manifest.pending_paths.push_back(std::move(*relative));
    else skipped.push_back(std::move(text));
  }
  // The count must equal the paths kept, or validate_manifest fails: five paths with one skipped
  // store 4. Without listed paths the report's bare count is stored.
  manifest.pending = report.pending_paths.empty() ? report.pending_checks : manifest.pending_paths.size();
  manifest.schema = 1;
  manifest.root = file_gate_key(folder_text);
  auto identity = read_folder_identity(gate, folder);
  if (!identity) return failure(identity.take_error());
  manifest.identity = std::move(identity.value());
  // A negative time would turn into a huge number when cast to unsigned.
  manifest.saved_at_ms = now_ms < 0 ? 0 : static_cast<std::uint64_t>(now_ms);
  manifest.visited = report.visited;
  manifest.unreadable = report.unreadable;
  manifest.truncated = report.truncated;
  manifest.excluded_directories = report.excluded_directories;
  // Applies the rules of a later load before anything is written, including a fresh read of the
  // folder's identity.
  if (auto invalid = validate_manifest(manifest, folder, gate)) return failure(std::move(*invalid));

  Envelope envelope;
  envelope.schema = 1;
  envelope.payload = manifest_text(manifest);
  envelope.sha256 = sha256_hex(envelope.payload);
  const std::string text = envelope_text(envelope);
  if (text.size() > kIndexFileLimit) return failure("INDEX_TOO_LARGE");

  const auto number = save_counter().fetch_add(1);
  // The temporary file lies in the index folder itself, so the final replacement stays within one
  // directory.
  SaveLeftovers leftovers(index_folder / ("write-" + std::to_string(platform::current_process_id()) + "-" +
                                          std::to_string(number) + ".tmp"));
  if (auto error = platform::create_new_file_synced(leftovers.temporary(), text)) return failure(os_text(*error));
  if (after_step) after_step(IndexSaveStep::TemporaryWritten);
  // Goes through the same path as a load, so what reached the disk is checked before the current
  // file is touched.
  if (auto written = validate_index_file(leftovers.temporary(), folder, gate); !written)
    return failure(written.take_error());
  if (after_step) after_step(IndexSaveStep::TemporaryChecked);
  const auto current = index_file_path(index_folder, folder);
  // Only a current file that still validates becomes the previous one; a damaged one must not
  // displace the last usable copy.
  if (validate_index_file(current, folder, gate)) {
    // Copied instead of moved, so the current file keeps its place until the new one replaces it.
    if (auto error = platform::keep_copy(current, leftovers.previous_copy())) return failure(os_text(*error));
    if (auto error = replace_index_file(leftovers.previous_copy(), with_extension(current, "previous")))
      return failure(std::move(*error));
    if (after_step) after_step(IndexSaveStep::PreviousKept);
  }
  if (auto error = replace_index_file(leftovers.temporary(), current)) return failure(std::move(*error));
  if (after_step) after_step(IndexSaveStep::Replaced);
  return skipped;
}

void save_folder_index(const std::filesystem::path& app_data, const std::filesystem::path& folder, ScanReport& report,
                       FileGate& gate, std::int64_t now_ms) {
  auto identity = read_folder_identity(gate, folder);
  // An unreadable identity becomes empty text, which differs from any identity the report already
  // carries and so ends in the warning below.
  const std::string current = identity ? identity.value() : std::string();
  if (!report.source_identity.empty() && report.source_identity != current) {
    // The report describes another source than the one now at this path, so the index on disk is
    // left alone.
    report.index_warning = "INDEX_SOURCE_CHANGED";
    return;
  }
  // Stamped before saving, so the identity stays in the report even if the save fails.
  report.source_identity = current;
  auto saved = save_music_index(app_data / kIndexFolderName, folder, report, gate, now_ms);
  if (!saved) {
    report.index_warning = "INDEX_SAVE_FAILED: " + saved.error();
  } else if (!saved->empty()) {
    // The index was written; the warning gives the number of paths left out and the first of them.
    report.index_warning = "INDEX_FILES_SKIPPED: " + std::to_string(saved->size()) + " (" + saved->front() + ")";
  }
}

}  // namespace quarnel
