/*
 * Holds the path rules of the organiser: which folders may receive sorted files, how a track's
 * location text becomes a path and back, and how a genre becomes a folder name. The location
 * functions work on text alone and take the path rules as an argument, so Windows and POSIX forms
 * can both be handled on any host. Checks on real folders use the host's own rules and resolve
 * links first or as a second pass. Locations are decoded and encoded by separate helpers that must
 * agree on the percent escapes. The only shared data are constants.
 */
#include "core/organize/organize_paths.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/paths/path_text.h"
#include "core/records/utf8.h"
#include "platform/files.h"

namespace quarnel {

namespace {

// Counted in Unicode scalars and not bytes, so 80 letters "é" are kept whole at 160 bytes.
constexpr std::size_t kFolderNameScalars = 80;
constexpr const char* kNoGenreFolder = "Sans genre";

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

// A sequence length of 0 marks a malformed sequence. Empty text is valid.
bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = records::utf8_sequence_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Accepts "C:" and the older URL spelling "C|", which file_url_path rewrites to a colon.
bool is_drive(std::string_view segment) {
  return segment.size() == 2 && std::isalpha(static_cast<unsigned char>(segment[0])) &&
         (segment[1] == ':' || segment[1] == '|');
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded; a "%" without two hex digits stays as it is.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Decoding is a single pass: "%2541" gives "%41" and stops there. In "100%" no two characters
    // follow the sign, so it is kept.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Keeps empty parts, so "a//b" gives "a", "" and "b", and empty text gives one empty part. The
// result therefore has at least one element, which callers rely on when they take front(). The
// parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The path a file URL names, or nothing when it names no local file.
std::optional<std::string> file_url_path(std::string_view url, PathRules rules) {
  std::string text;
  for (const char c : url.substr(7))
    if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);  // the URL reader drops these
  // A bare "?" or "#" ends the path. Names that contain them must arrive escaped, as
  // append_encoded writes them.
  const std::size_t end = text.find_first_of("?#");
  if (end != std::string::npos) text.resize(end);
  const std::size_t slash = text.find('/');
  // Without a slash the whole text is the host and the path is empty.
  const std::string host = ascii_lower(std::string_view(text).substr(0, slash));
  const std::string_view path = slash == std::string::npos ? std::string_view() : std::string_view(text).substr(slash);
  const bool local_host = host.empty() || host == "localhost";
  // POSIX has no path form for another machine. Under Windows rules such a host becomes the server
  // of a network path, unless it holds a character that cannot belong to a server name.
  if (!local_host && (rules == PathRules::Posix || host.find_first_of("\\:%") != std::string::npos))
    return std::nullopt;

  std::vector<std::string> segments;
  // The explicit lengths make the closing NUL part of each set; a view built from the plain
  // literal would stop before it.
  const std::string_view forbidden =
      rules == PathRules::Windows ? std::string_view("/\\\0", 3) : std::string_view("/\0", 2);
  auto parts = split(path.empty() ? path : path.substr(1), "/");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string segment = percent_decoded(parts[i]);
    // Tested after decoding, so "a%2Fb" is refused instead of quietly gaining a folder level.
    if (segment.find_first_of(forbidden) != std::string::npos || !is_valid_utf8(segment)) return std::nullopt;
    const bool last = i + 1 == parts.size();
    // Dots are compared in decoded form, so "%2e%2e" also climbs one level. Under Windows rules
    // the first segment of a local path stays: "/C:/../x" ends as C:\x. A closing dot segment
    // leaves an empty one behind to keep the final slash, so "/a/b/.." gives "/a/".
    if (segment == "." || segment == "..") {
      if (segment == ".." && !segments.empty() && !(rules == PathRules::Windows && segments.size() == 1 && local_host))
        segments.pop_back();
      if (last) segments.emplace_back();
      continue;
    }
    segments.push_back(std::move(segment));
  }
  if (rules == PathRules::Posix) {
    std::string out;
    for (const auto& segment : segments) out += "/" + segment;
    return out.empty() ? std::nullopt : std::optional<std::string>(out);
  }
  std::string out;
  if (local_host) {
    if (segments.empty() || !is_drive(segments.front())) return std::nullopt;
    segments.front()[1] = ':';
  } else {
    out = "\\\\" + host;
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0 || !local_host) out += "\\";
    out += segments[i];
  }
  // "C:" alone means the current folder of that drive; the added separator makes it the drive's
  // root.
  if (local_host && segments.size() == 1) out += "\\";
  return out;
}

bool is_absolute_text(std::string_view text, PathRules rules) {
  if (rules == PathRules::Posix) return !text.empty() && text.front() == '/';
  const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  // The separator after the colon is required, since "C:music" is relative to the drive's current
  // folder.
  if (text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' && is_separator(text[2]))
    return true;
  return text.size() >= 3 && is_separator(text[0]) && is_separator(text[1]);
}

// The percent sign is in the set so that names survive the round trip: a file really called "%41"
// is written "%2541" and decodes to "%41" again. Every byte from 0x7F up is escaped, so "é"
// becomes "%C3%A9".
bool encoded_in_location(unsigned char byte) {
  static constexpr std::string_view kSet = " \"#%/<>?`{}";
  return byte <= 0x1F || byte >= 0x7F || kSet.find(static_cast<char>(byte)) != std::string_view::npos;
}

void append_encoded(std::string& out, std::string_view component) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : component) {
    const auto byte = static_cast<unsigned char>(c);
    if (!encoded_in_location(byte)) {
      out.push_back(c);
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// These characters are barred from names on Windows and are replaced on every platform, so a
// folder name means the same on a disk used by both.
bool is_name_separator(char32_t c) {
  static constexpr std::u32string_view kSet = U"\\/:*?\"<>|";
  return kSet.find(c) != std::u32string_view::npos;
}

// Linux folders that hold the system, its running state or the user's settings.
bool is_linux_system_folder(std::string_view text, std::string_view home) {
  // The root is matched only by equality. Every absolute path lies below "/", so listing it with
  // the folders underneath would refuse them all.
  if (text == "/") return true;
  static constexpr std::array<std::string_view, 14> kFolders{"/proc",   "/sys",  "/dev", "/etc",   "/usr",
                                                             "/bin",    "/sbin", "/lib", "/lib32", "/lib64",
                                                             "/libx32", "/boot", "/run", "/var"};
  for (const auto folder : kFolders)
    if (lies_at_or_below(text, folder, PathRules::Posix)) return true;
  // Without a known home the settings folders cannot be located, so only the fixed list applies.
  if (home.empty()) return false;
  const std::string base(home);
  for (const char* name : {"/.config", "/.local", "/.cache"})
    if (lies_at_or_below(text, base + name, PathRules::Posix)) return true;
  return false;
}

}  // namespace

// The Windows names are looked for anywhere in the text and under both path rules, with slashes
// folded to backslashes first. The match covers the start of a folder name, so
// "/music/windows-rips" counts as a system folder as well.
bool is_system_organize_root(std::string_view text, std::string_view home, PathRules rules) {
  if (is_system_directory_path(text, rules)) return true;
  std::string folded = ascii_lower(text);
  std::replace(folded.begin(), folded.end(), '/', '\\');
  for (const char* part : {"\\windows", "\\program files", "\\programdata", "\\appdata"})
    if (folded.find(part) != std::string::npos) return true;
  return rules == PathRules::Posix && is_linux_system_folder(text, home);
}

// Returns the code of the first rule broken, or nothing when the folder may be used. The path as
// typed is judged before its resolved form.
std::optional<std::string> validate_organize_root(const std::filesystem::path& root,
                                                  const std::filesystem::path& home) {
  if (!root.is_absolute()) return kRootNotAbsolute;
  platform::FileMetadata metadata;
  // file_metadata returns an error or nothing, so an unreadable folder, a missing one and a plain
  // file all get the same code.
  if (platform::file_metadata(root, true, metadata) || !metadata.is_directory) return kRootMissing;
  const PathRules rules = platform::native_path_rules();
  const std::string home_text = path_to_string(home);
  if (is_system_organize_root(path_to_string(root), home_text, rules)) return kRootSystem;
  // A link to a system folder is refused as the folder itself.
  std::filesystem::path canonical;
  // canonical_path returns an error on failure, so the negation means that the path was resolved
  // and `canonical` is filled.
  if (!platform::canonical_path(root, canonical) &&
      is_system_organize_root(path_to_string(canonical), home_text, rules))
    return kRootSystem;
  return std::nullopt;
}

std::optional<std::string> resolve_track_location(std::string_view location, PathRules rules) {
  const std::string_view text = trimmed(location);
  if (text.empty()) return std::nullopt;
  // Streaming entries carry a location but have no file on disk. The mark may stand anywhere in
  // the text and in any case.
  if (ascii_lower(text).find("soundcloud:") != std::string::npos) return std::nullopt;
  if (text.find("/v4/catalog/") != std::string_view::npos) return std::nullopt;
  if (text.size() > 7 && ascii_lower(text.substr(0, 7)) == "file://") return file_url_path(text, rules);
  if (!is_absolute_text(text, rules)) return std::nullopt;
  return std::string(text);
}

std::string file_location_for_path(std::string_view path_text, PathRules rules) {
  if (!is_valid_utf8(path_text)) return std::string(path_text);
  std::string url;
  if (rules == PathRules::Posix) {
    if (path_text.empty() || path_text.front() != '/') return std::string(path_text);
    url = "file://";
    for (const auto component : split(path_text.substr(1), "/")) {
      url += "/";
      append_encoded(url, component);
    }
  } else if (path_text.size() >= 2 && (path_text[0] == '\\' || path_text[0] == '/') &&
             (path_text[1] == '\\' || path_text[1] == '/')) {
    // The first part is the server name. It goes into the URL as the host and is not escaped.
    auto parts = split(path_text.substr(2), "\\/");
    url = "file://" + std::string(parts.front());
    for (std::size_t i = 1; i < parts.size(); ++i) {
      url += "/";
      append_encoded(url, parts[i]);
    }
    // The host is already filled in, so this leaves before the step that inserts localhost.
    return url;
  } else {
    auto parts = split(path_text, "\\/");
    if (!is_drive(parts.front())) return std::string(path_text);
    url = "file:///" + std::string(parts.front());
    for (std::size_t i = 1; i < parts.size(); ++i) {
      url += "/";
      append_encoded(url, parts[i]);
    }
  }
  if (url.rfind("file:///", 0) == 0) url.replace(0, 8, "file://localhost/");
  return url;
}

bool is_organizable_audio(const std::filesystem::path& path) {
  const auto extension = path.extension().u8string();
  // Fewer than two characters means no extension or a lone dot, as in "song.". A file called just
  // ".mp3" has no extension either by the library's rules.
  if (extension.size() < 2) return false;
  const std::string text(extension.begin() + 1, extension.end());
  if (!is_valid_utf8(text)) return false;
  static constexpr std::array<std::string_view, 11> kExtensions{"mp3", "wav",  "aif",  "m4a",  "aac", "ogg",
                                                                "wma", "aiff", "flac", "alac", "opus"};
  const std::string lower = ascii_lower(text);
  return std::find(kExtensions.begin(), kExtensions.end(), lower) != kExtensions.end();
}

// Works in four steps: clean and split into words, join with single spaces, strip the ends, cut to
// length. "Drum & Bass / Jungle" becomes "Drum & Bass - Jungle", and "AC/DC" becomes "AC-DC".
std::string organize_folder_name(std::string_view wanted) {
  // Separators and control characters out, white space split into words.
  std::vector<std::string> words(1);
  for (std::size_t at = 0; at < wanted.size();) {
    const std::size_t length = records::utf8_sequence_length(wanted, at);
    // A malformed byte is handled as a dash and skipped alone, so the loop moves on and the result
    // is valid UTF-8.
    const char32_t c = length ? records::utf8_decode(wanted, at, length) : U'-';
    const std::size_t step = length ? length : 1;
    // Control characters are tested before white space, so a tab or a newline becomes a dash and
    // does not split words.
    if (is_control(c) || is_name_separator(c) || length == 0) {
      words.back().push_back('-');
    } else if (is_unicode_space(c)) {
      // A new word starts only after a filled one, so a run of spaces counts as a single break.
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back().append(wanted.substr(at, step));
    }
    at += step;
  }
  std::string joined;
  for (const auto& word : words) {
    if (word.empty()) continue;
    if (!joined.empty()) joined.push_back(' ');
    joined += word;
  }
  // Dots and spaces are stripped from both ends, so "." and ".." become empty and cannot point at
  // the current or parent folder.
  const std::size_t first = joined.find_first_not_of(". ");
  const std::size_t last = joined.find_last_not_of(". ");
  std::string name = first == std::string::npos ? std::string() : joined.substr(first, last - first + 1);
  std::size_t end = 0;
  // Moves one whole scalar at a time, so the cut never falls inside a multi-byte character.
  for (std::size_t kept = 0; kept < kFolderNameScalars && end < name.size(); ++kept)
    end += records::utf8_sequence_length(name, end);
  name.resize(end);
  return name.empty() ? kNoGenreFolder : name;
}

// Compares resolved paths, so a link and its target are the same file, but two hard links to one
// file are not. If either path cannot be resolved, for instance because it does not exist yet, the
// answer is false.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::filesystem::path canonical_a;
  std::filesystem::path canonical_b;
  if (platform::canonical_path(a, canonical_a) || platform::canonical_path(b, canonical_b)) return false;
  return canonical_a == canonical_b;
}

// The path is resolved first, so a link inside a music folder is judged by where it leads. The
// roots are compared as given and must be canonical already, as organize_music_roots supplies
// them. An unresolvable path or an empty list of roots gives false.
bool inside_music_roots(const std::vector<std::filesystem::path>& roots, const std::filesystem::path& path) {
  std::filesystem::path canonical;
  if (platform::canonical_path(path, canonical)) return false;
  const std::string text = path_to_string(canonical);
  return std::any_of(roots.begin(), roots.end(),
                     [&](const std::filesystem::path& root) { return lies_at_or_below(text, path_to_string(root)); });
}

}  // namespace quarnel
