/*
 * Keeps extracted pictures as files named by a hash of the audio file's identity plus an image
 * extension. Keys coming in are checked against that shape before they become paths, and the same
 * shape decides which files a clear may delete. Writers go through a temporary file and a rename
 * that never replaces, so no lock is needed between extractions. Reads are bounded in size, and
 * errors travel as text.
 */
#include "core/artwork/artwork_cache.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "core/artwork/embedded_picture.h"
#include "core/file_access/file_failure.h"
#include "core/paths/path_text.h"

namespace quarnel {

namespace {

// Extensions accepted in keys and removed by a clear. One that artwork_cache_entry_name produces
// must be listed here, or its entries could be neither read nor cleared.
constexpr std::array<std::string_view, 4> kCacheExtensions = {"webp", "jpg", "png", "gif"};
constexpr std::size_t kKeyDigits = 16;
constexpr std::size_t kFingerprintBytes = 10;

// Changes only A to Z and leaves other bytes alone, whatever the locale.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return out;
}

bool hex_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string os_text(platform::OsErrorCode code) { return FileFailure::os(code).text; }

// sodium_bin2hex also writes a terminating NUL, hence the extra byte that is dropped again: 8
// bytes need room for 17 characters and give 16.
std::string to_hex(const unsigned char* bytes, std::size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

// A whole regular file of at most `limit` bytes.
Result<std::string> read_whole(const std::filesystem::path& path, std::uint64_t limit, const char* too_large) {
  platform::ReadFile file;
  if (auto error = platform::ReadFile::open(path, file)) return failure(os_text(*error));
  platform::FileMetadata metadata;
  if (auto error = file.metadata(metadata)) return failure(os_text(*error));
  // Checked before the buffer is allocated, so an oversized file costs no memory. An empty file
  // gets the same error text.
  if (metadata.size == 0 || metadata.size > limit) return failure(too_large);
  std::string bytes(static_cast<std::size_t>(metadata.size), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    std::size_t got = 0;
    if (auto error = file.read(bytes.data() + filled, bytes.size() - filled, got)) return failure(os_text(*error));
    // The file became shorter after its size was taken; what was read so far is kept, unless that
    // is nothing.
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  if (bytes.empty()) return failure(too_large);
  return bytes;
}

// Tells cache entries from other files in the folder: 0123456789abcdef.jpg passes, cover.jpg does
// not.
bool is_cache_entry_name(const std::filesystem::path& name) {
  const std::string stem = path_to_string(name.stem());
  std::string extension = path_to_string(name.extension());
  if (!extension.empty()) extension.erase(0, 1);
  return stem.size() == kKeyDigits && hex_digits(stem) &&
         std::find(kCacheExtensions.begin(), kCacheExtensions.end(), extension) != kCacheExtensions.end();
}

}  // namespace

Result<std::filesystem::path> artwork_cache_dir(const std::filesystem::path& local_data) {
  const auto folder = local_data / std::string(kArtworkCacheFolder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return failure(FileFailure::from(error).text);
  return folder;
}

std::string fnv1a64_hex(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(kKeyDigits, '0');
  // Fills from the right, one digit per four bits, so leading zeros stay: a hash of 0x1f would end
  // up as fourteen zeros and 1f.
  for (std::size_t i = kKeyDigits; i-- > 0; hash >>= 4) out[i] = kDigits[hash & 0xF];
  return out;
}

std::string artwork_cache_entry_name(const std::filesystem::path& audio_path, const platform::FileMetadata& audio,
                                     std::string_view mime) {
  // A write time before the epoch counts as 0: for a.mp3 with 5000 bytes, time -20 and a PNG
  // picture, the hashed text is a.mp3|5000|0|image/png. Changing this layout renames every entry,
  // so existing ones would no longer be found.
  const std::string identity = path_to_string(audio_path) + "|" + std::to_string(audio.size) + "|" +
                               std::to_string(std::max<std::int64_t>(audio.modified_ms, 0)) + "|" + std::string(mime);
  // Any type not named below also gets jpg, which mime_for_cache_key later answers as image/jpeg.
  std::string_view extension = "jpg";
  if (mime == "image/png") extension = "png";
  if (mime == "image/webp") extension = "webp";
  if (mime == "image/gif") extension = "gif";
  return fnv1a64_hex(identity) + "." + std::string(extension);
}

Result<std::filesystem::path> cache_path_for_key(const std::filesystem::path& cache_dir, std::string_view key) {
  const std::string lower = ascii_lower(key);
  const auto dot = lower.find('.');
  // The first dot must sit at index 16, after hexadecimal digits only. Together with the extension
  // check this leaves no room for a separator or a parent folder, so the joined path stays
  // directly inside cache_dir.
  if (dot != kKeyDigits || !hex_digits(std::string_view(lower).substr(0, kKeyDigits)))
    return failure("Clé de cache pochette invalide.");
  // Takes everything after the first dot, so a second suffix such as jpg.png is refused.
  const std::string_view extension = std::string_view(lower).substr(dot + 1);
  if (std::find(kCacheExtensions.begin(), kCacheExtensions.end(), extension) == kCacheExtensions.end())
    return failure("Format de cache pochette invalide.");
  return cache_dir / lower;
}

std::string mime_for_cache_key(std::string_view key) {
  const std::string lower = ascii_lower(key);
  const auto dot = lower.rfind('.');
  const std::string_view extension = dot == std::string::npos ? "" : std::string_view(lower).substr(dot + 1);
  if (extension == "webp") return "image/webp";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  return "image/jpeg";
}

std::string data_url(std::string_view mime, std::string_view bytes) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  // The length from libsodium includes the terminating NUL: 3 bytes encode to 4 characters, and 5
  // are reserved.
  std::string encoded(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  encoded.pop_back();  // the terminating NUL
  return "data:" + std::string(mime) + ";base64," + encoded;
}

std::optional<std::string> write_cache_entry(const std::filesystem::path& entry, std::string_view bytes,
                                             const std::function<void(EntryWriteStep)>& after_step) {
  std::error_code look;
  // Looks at the name itself without following a link, so even a dangling link counts as present
  // and nothing is written over it.
  if (std::filesystem::symlink_status(entry, look).type() != std::filesystem::file_type::not_found) {
    if (!look) return std::nullopt;
    if (look != std::errc::no_such_file_or_directory) return FileFailure::from(look).text;
  }
  // A random name per write keeps two extractions of the same picture from sharing a temporary
  // file.
  std::array<unsigned char, 8> nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  // Not an entry name, so a temporary file left by a crash is never served.
  const auto temporary = entry.parent_path() / (".writing-" + to_hex(nonce.data(), nonce.size()) + ".tmp");
  if (auto error = platform::create_new_file_synced(temporary, bytes)) return os_text(*error);
  // Runs when the temporary file is complete but the entry's name has not been taken yet.
  if (after_step) after_step(EntryWriteStep::TemporaryWritten);
  // This decides the race that the check at the top cannot: an entry may have appeared since then,
  // and it is kept.
  auto error = platform::rename_no_replace(temporary, entry);
  std::error_code ignored;
  // The cleanup uses its own error code, so the rename's error is still there to be reported.
  if (error) std::filesystem::remove(temporary, ignored);
  // Another extraction put the same picture in place first.
  if (error && platform::os_error_kind(*error) == "AlreadyExists") return std::nullopt;
  if (error) return os_text(*error);
  return std::nullopt;
}

std::map<std::string, std::string> artwork_cache_fingerprints(const std::filesystem::path& cache_dir,
                                                              const std::vector<std::string>& keys) {
  std::map<std::string, std::string> out;
  // Repeated and invalid keys count towards the limit too.
  const std::size_t count = std::min(keys.size(), kFingerprintKeyLimit);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& key = keys[i];
    // A key already fingerprinted is not read and hashed again.
    if (out.contains(key)) continue;
    auto entry = cache_path_for_key(cache_dir, key);
    if (!entry) continue;
    auto bytes = read_whole(*entry, kMaxPictureBytes, "");
    if (!bytes) continue;
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
    out.emplace(key, to_hex(digest.data(), kFingerprintBytes));
  }
  return out;
}

Result<std::optional<std::string>> read_cache_entry(const std::filesystem::path& entry) {
  std::error_code look;
  // A failed look is treated like a missing entry, so it becomes a cache miss and not an error.
  if (!std::filesystem::is_regular_file(entry, look)) return std::optional<std::string>{};
  auto bytes = read_whole(entry, kMaxPictureBytes, "Cache pochette invalide.");
  if (!bytes) return failure(bytes.take_error());
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::uint64_t> clear_artwork_cache(const std::filesystem::path& local_data) {
  const auto folder = local_data / std::string(kArtworkCacheFolder);
  platform::FileMetadata own;
  if (auto error = platform::file_metadata(folder, false, own)) {
    // No folder means nothing to clear. It is not created here, unlike in artwork_cache_dir.
    if (platform::os_error_kind(*error) == "NotFound") return std::uint64_t{0};
    return failure(os_text(*error));
  }
  // If the folder is itself a link, clearing would delete files in the place it points to.
  if (own.is_name_surrogate) return failure("CACHE_SYMLINK_REFUSED");

  std::error_code error;
  std::filesystem::directory_iterator listing(folder, error);
  if (error) return failure(FileFailure::from(error).text);
  std::uint64_t removed = 0;
  for (auto it = listing; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return failure(FileFailure::from(error).text);
    platform::FileMetadata entry;
    // An entry that cannot be examined is skipped and does not stop the sweep.
    if (platform::file_metadata(it->path(), false, entry)) continue;
    if (entry.is_directory || entry.is_name_surrogate || !is_cache_entry_name(it->path().filename())) continue;
    // remove returns false without an error when the file is already gone, so only a set error
    // ends the sweep.
    if (!std::filesystem::remove(it->path(), error) && error) return failure(FileFailure::from(error).text);
    ++removed;
  }
  // A failed advance can turn the iterator into the end iterator, which leaves the loop before the
  // check inside it runs.
  if (error) return failure(FileFailure::from(error).text);
  return removed;
}

}  // namespace quarnel
