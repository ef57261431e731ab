/*
 * Turns native paths into UTF-8 text and back, and compares and classifies path texts under POSIX
 * or Windows rules. The rules come as an argument, so the text functions can apply Windows rules
 * on another system; the conversions depend on the native character type instead. Comparison takes
 * two routes: path_key and file_gate_key reduce a whole text to a key, while lies_at_or_below and
 * the functions built on it match component by component. Everything works on the text alone: no
 * disk is asked, no link or ".." is resolved, and no state is kept between calls.
 */
#include "core/paths/path_text.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "core/records/utf8.h"
#include "platform/text_case.h"

namespace quarnel {

namespace {

bool is_separator(char c, PathRules rules) { return c == '/' || (rules == PathRules::Windows && c == '\\'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Visits the non-empty pieces between separators, so "a//b/" gives "a" and "b". The pieces are
// views into `text`, which must outlive whatever the visitor keeps of them.
template <class Visit>
void for_each_component(std::string_view text, PathRules rules, Visit visit) {
  const bool windows = rules == PathRules::Windows;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = windows ? text.find_first_of("/\\", start) : text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) visit(text.substr(start, end - start));
    start = end + 1;
  }
}

// Components for comparing folders: a marker for a leading root ("/" or, on
// Windows, "\\" of a network or verbatim path), then the named components
// without "." and empty pieces.
std::vector<std::string_view> comparable_components(std::string_view text, PathRules rules) {
  std::vector<std::string_view> parts;
  if (!text.empty() && is_separator(text[0], rules)) {
    // A double root gets its own marker, so that "\\srv\x" never counts as lying below "\srv". The
    // markers are fixed literals, whichever separators the text used, and ".." stays in the list
    // as an ordinary name.
    const bool double_root = rules == PathRules::Windows && text.size() > 1 && is_separator(text[1], rules);
    parts.push_back(double_root ? std::string_view("//") : std::string_view("/"));
  }
  for_each_component(text, rules, [&](std::string_view part) {
    if (part != ".") parts.push_back(part);
  });
  return parts;
}

// Exactly a letter and a colon: "C:" passes, "C:foo" does not.
bool is_drive(std::string_view part) {
  return part.size() == 2 && part[1] == ':' && ascii_lower(part[0]) >= 'a' && ascii_lower(part[0]) <= 'z';
}

// UTF-8 as it stands (ill-formed bytes replaced), or UTF-16 with unpaired
// surrogates turned into U+FFFD.
template <class Char>
void assign_native_text(std::string& out, const std::basic_string<Char>& native) {
  if constexpr (std::is_same_v<Char, char>) {
    if (records::is_valid_utf8(native)) out.assign(native);
    else out = records::lossy_utf8(native);
  } else {
    out.clear();
    out.reserve(native.size());
    for (std::size_t i = 0; i < native.size(); ++i) {
      char32_t unit = static_cast<char32_t>(native[i]);
      if (unit < 0x80) {  // most of a path: one byte each
        out.push_back(static_cast<char>(unit));
        continue;
      }
      // The bounds test comes before the look at the next unit, so a high surrogate at the very
      // end falls through to the replacement below.
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < native.size() && native[i + 1] >= 0xDC00 &&
          native[i + 1] <= 0xDFFF) {
        // Joins a pair and steps over its second half: 0xD83C 0xDFB5 gives 0x10000 + (0x3C << 10)
        // + 0x3B5 = 0x1F3B5.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(native[++i]) - 0xDC00);
      } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        // Different ill-formed names can end up as the same text here, so the result does not
        // always lead back to the file.
        unit = 0xFFFD;
      }
      records::append_utf8(out, unit);
    }
  }
}

// Bytes as they are where paths are bytes; UTF-8 read as such where they are UTF-16.
template <class Char>
std::filesystem::path path_of_text(std::string_view text) {
  if constexpr (std::is_same_v<Char, char>) {
    return std::filesystem::path(text);
  } else {
    // Ill-formed bytes are replaced first, so the conversion to UTF-16 only meets well-formed
    // input; the char8_t view is what makes the path class read it as UTF-8.
    const std::string valid = records::is_valid_utf8(text) ? std::string(text) : records::lossy_utf8(text);
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(valid.data()), valid.size()));
  }
}

template <class Char>
std::string native_text(const std::basic_string<Char>& native) {
  if constexpr (std::is_same_v<Char, char>) {
    return native;
  } else {
    std::string text;
    assign_native_text(text, native);
    return text;
  }
}

}  // namespace

// Each code point is lowered on its own, without regard to its neighbours. The result can differ
// in length from the input, so offsets into one do not fit the other.
std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += ascii_lower(static_cast<char>(c));
      ++i;
      continue;
    }
    const std::size_t length = records::utf8_sequence_length(text, i);
    // Length 0 marks an ill-formed sequence: one replacement character stands for all the bytes
    // skipped, and the loop goes on behind them.
    if (length == 0) {
      out += records::kReplacementCharacter;
      i += records::utf8_replaced_length(text, i);
      continue;
    }
    const char32_t cp = records::utf8_decode(text, i, length);
    // The platform mapping returns a single code point, so the letter that needs two is handled
    // before it.
    if (cp == 0x130) {
      out += "i\xCC\x87";  // İ lowers to two code points: i and a combining dot above
    } else {
      records::append_utf8(out, platform::lower_case(cp));
    }
    i += length;
  }
  return out;
}

std::string display_text(std::string_view text, PathRules rules) {
  if (rules == PathRules::Windows) {
    // The longer prefix must be tested first: the shorter one matches it too and would leave
    // "UNC\srv\share". The 8 characters removed include the backslash after "UNC", hence the two
    // put back in front.
    if (text.starts_with("\\\\?\\UNC\\")) return "\\\\" + std::string(text.substr(8));
    if (text.starts_with("\\\\?\\")) return std::string(text.substr(4));
  }
  return std::string(text);
}

std::filesystem::path path_from_text(std::string_view text) {
  return path_of_text<std::filesystem::path::value_type>(text);
}

std::string native_path_text(const std::filesystem::path& path) { return native_text(path.native()); }

void assign_path_text(std::string& out, const std::filesystem::path& path) {
  assign_native_text(out, path.native());
  const auto rules = platform::native_path_rules();
  // The prefix is tested here first, so a path without it keeps the text already in the caller's
  // buffer and needs no second string.
  if (rules == PathRules::Windows && out.starts_with("\\\\?\\")) out = display_text(out, rules);
}

std::string path_to_string(const std::filesystem::path& path) {
  std::string text;
  assign_path_text(text, path);
  return text;
}

std::string path_key(std::string_view text, PathRules rules) {
  std::string key(text);
  // Must run before the trimming below, which only looks for "/": "D:\Music\" becomes "D:/Music/",
  // then "D:/Music", then "d:/music". A bare root ends as an empty key, and a verbatim prefix is
  // not removed.
  if (rules == PathRules::Windows) std::replace(key.begin(), key.end(), '\\', '/');
  while (!key.empty() && key.back() == '/') key.pop_back();
  return rules == PathRules::Windows ? unicode_lower(key) : key;
}

std::string file_gate_key(std::string display, PathRules rules) {
  if (rules != PathRules::Windows) return display;
  std::replace(display.begin(), display.end(), '\\', '/');
  // Every gated access builds a key: an ASCII path is lowered where it stands.
  if (std::all_of(display.begin(), display.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // Gives the same key as unicode_lower would, since that lowers ASCII with the same helper. The
    // two must stay in step, or one file could get two keys.
    std::transform(display.begin(), display.end(), display.begin(), ascii_lower);
    return display;
  }
  return unicode_lower(display);
}

bool is_system_directory_path(std::string_view text, PathRules rules) {
  // Every gated access passes here: one pass over the text, and a component is only
  // compared when its length is that of a system folder's name.
  auto is_system_name = [](std::string_view name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    // The length is taken after trimming, so "$Extend. " still arrives at case 7. A new name
    // belongs under its own length, and one shorter than 7 also needs the two length tests below
    // lowered.
    switch (name.size()) {
      case 7: return equals_ignoring_ascii_case(name, "$Extend");
      case 8: return equals_ignoring_ascii_case(name, "RECYCLER") || equals_ignoring_ascii_case(name, "RECYCLED");
      case 11:
        return equals_ignoring_ascii_case(name, "$RmMetadata") || equals_ignoring_ascii_case(name, "$WinREAgent");
      case 12: return equals_ignoring_ascii_case(name, "$RECYCLE.BIN");
      case 25: return equals_ignoring_ascii_case(name, "System Volume Information");
      default: return false;
    }
  };
  const std::string_view separators = rules == PathRules::Windows ? std::string_view("/\\") : std::string_view("/");
  std::size_t start = 0;
  for (std::size_t end = text.find_first_of(separators); end != std::string_view::npos;
       start = end + 1, end = text.find_first_of(separators, start)) {
    if (end - start >= 7 && is_system_name(text.substr(start, end - start))) return true;
  }
  // The last component has no separator behind it, so the loop leaves it for here. `start` is at
  // most the text's size, even after a trailing separator, so the subtraction cannot wrap.
  return text.size() - start >= 7 && is_system_name(text.substr(start));
}

bool is_nameable_path_text(std::string_view text, PathRules rules) {
  if (rules != PathRules::Windows) return text.find('\0') == std::string_view::npos;
  // The verbatim prefix "\\?\" carries a '?' of its own; its drive colon follows it.
  if (text.starts_with("\\\\?\\") || text.starts_with("//?/")) text.remove_prefix(4);
  constexpr std::size_t drive_colon = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a UTF-8 byte from 0x80 up could be negative as a plain char and would then
    // count as a control character.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return false;
    // The index counts from behind the verbatim prefix: in "\\?\D:\a" the colon is at 1 and
    // passes, while in "D:\a:b" the second one, at 4, is refused.
    if (c == ':' && i != drive_colon) return false;
  }
  return true;
}

bool is_audio_extension(std::string_view path_text, PathRules rules) {
  static constexpr std::array<std::string_view, 13> kAudio = {"mp3", "wav", "wave", "flac", "aiff", "aif", "aifc",
                                                              "m4a", "mp4", "aac",  "ogg",  "oga",  "opus"};
  std::size_t name_start = path_text.find_last_of(rules == PathRules::Windows ? "/\\" : "/");
  std::string_view name = name_start == std::string_view::npos ? path_text : path_text.substr(name_start + 1);
  // Only the last component is searched, so the dot in "/a.mp3/readme" does not count. The last
  // dot decides: "mix.mp3.bak" is not audio, and "track." has an empty extension that matches
  // nothing.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;  // no extension, or a dot-file
  const std::string_view extension = name.substr(dot + 1);
  return std::any_of(kAudio.begin(), kAudio.end(),
                     [&](std::string_view audio) { return equals_ignoring_ascii_case(extension, audio); });
}

std::vector<std::string> retain_other_paths(const std::vector<std::string>& paths, std::string_view removed,
                                            PathRules rules) {
  const std::string key = path_key(removed, rules);
  std::vector<std::string> kept;
  for (const std::string& path : paths)
    if (path_key(path, rules) != key) kept.push_back(path);
  return kept;
}

// Whole components are compared, so "/music2" is not below "/music". Under Windows rules only the
// drive letter ignores case; folder names must match exactly. An empty folder text has no
// components, so each path lies below it.
bool lies_at_or_below(std::string_view path, std::string_view folder, PathRules rules) {
  const auto inner = comparable_components(path, rules);
  const auto outer = comparable_components(folder, rules);
  // Also keeps the loop below from reading past the end of `inner`.
  if (outer.size() > inner.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    const bool same = (rules == PathRules::Windows && is_drive(outer[i]) && is_drive(inner[i]))
                          ? equals_ignoring_ascii_case(outer[i], inner[i])
                          : outer[i] == inner[i];
    if (!same) return false;
  }
  return true;
}

std::optional<std::string> relative_text_below(std::string_view path, std::string_view folder, PathRules rules) {
  if (!lies_at_or_below(path, folder, rules)) return std::nullopt;
  const auto inner = comparable_components(path, rules);
  // The root marker counts on both sides, so the skip lines up: "/m/a/b.wav" has four components
  // and "/m" has two, which leaves "a/b.wav".
  const std::size_t skipped = comparable_components(folder, rules).size();
  std::string relative;
  for (std::size_t i = skipped; i < inner.size(); ++i) {
    if (i > skipped) relative += '/';
    relative += inner[i];
  }
  return relative;
}

std::vector<FileAccessIssue> issues_below(const std::vector<FileAccessIssue>& issues, std::string_view folder,
                                          PathRules rules) {
  std::vector<FileAccessIssue> kept;
  for (const FileAccessIssue& issue : issues)
    if (lies_at_or_below(issue.path, folder, rules)) kept.push_back(issue);
  return kept;
}

}  // namespace quarnel
