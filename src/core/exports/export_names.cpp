/*
 * Checks and prepares the texts around a Save-As dialog: the suggested name, the title, the
 * replace question and the extension of the file finally chosen. Validation yields the extension
 * in lower case, and that value is what the chosen file is later compared with. The code works on
 * UTF-8 bytes and touches neither the disk nor shared state.
 */
#include "core/exports/export_names.h"

#include <algorithm>
#include <array>

namespace quarnel {

namespace {

constexpr std::array<std::string_view, 11> formats = {"vm",  "md",   "xml",  "m3u",  "txt",  "csv",
                                                      "log", "json", "m3u8", "html", "jsonl"};
// Slash and backslash are absent because export_validate_name has already cut the name after the
// last of either.
constexpr std::string_view forbidden = "<>:\"|?*";

// Bytes above 0x7F pass unchanged, so UTF-8 sequences stay intact and the result does not depend
// on the locale.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Controls below U+0020, U+007F, the C1 controls (UTF-8 C2 80 to C2 9F) and the
// characters Windows refuses in file names.
bool has_forbidden_character(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F || forbidden.find(name[i]) != std::string_view::npos) return true;
    // C2 leads U+0080 to U+00BF, so the second byte decides: C2 85 is refused, while C2 A0, the
    // no-break space, passes.
    if (byte == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

Result<ExportName> export_validate_name(std::string_view suggested) {
  // A path is reduced to its last part: "a/b/list.m3u8" gives "list.m3u8", while "list/" leaves an
  // empty name, refused below.
  const auto slash = suggested.find_last_of("/\\");
  const std::string_view name = trimmed(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
  if (name.empty() || has_forbidden_character(name)) return failure("INVALID_EXPORT_NAME");
  const auto dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string_view::npos || dot == 0) return failure("UNSUPPORTED_EXPORT_FORMAT");
  // The part after the last dot counts: "Set.v2.M3U" gives "m3u", while "Set." gives an empty
  // extension that matches no format.
  std::string extension = ascii_lower(name.substr(dot + 1));
  if (std::find(formats.begin(), formats.end(), extension) == formats.end())
    return failure("UNSUPPORTED_EXPORT_FORMAT");
  return ExportName{std::string(name), std::move(extension)};
}

std::string export_dialog_title(const std::optional<std::string>& title) {
  const std::string text = title ? *title : "Quarnel — Enregistrer sous";
  // The cut falls on the first byte of the 161st character, so a title of exactly 160 is returned
  // whole and no multi-byte character is split.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each byte that is not a UTF-8 continuation byte starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == export_title_limit)
      return text.substr(0, i);
  }
  return text;
}

std::string export_replace_question(const std::optional<std::string>& locale) {
  // The match is exact: "fr-CA", like a missing locale, gets the English question.
  const std::string_view code = locale ? std::string_view(*locale) : std::string_view();
  if (code == "fr") return "Remplacer cet export existant ?";
  if (code == "es") return "¿Reemplazar este archivo existente?";
  if (code == "it") return "Sostituire questo file esistente?";
  if (code == "zh-CN") return "替换现有导出文件？";
  return "Replace this existing export?";
}

// `extension` must come in lower case and without its dot, since only the file's side is folded.
bool export_has_extension(std::string_view file_name, std::string_view extension) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return ascii_lower(file_name.substr(dot + 1)) == extension;
}

}  // namespace quarnel
