#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/result.h"

namespace quarnel {

inline constexpr std::size_t export_text_limit = 134217728;   // 128 MiB
inline constexpr std::size_t rekordbox_xml_limit = 67108864;  // 64 MiB
inline constexpr std::size_t export_title_limit = 160;        // characters

struct ExportName {
  std::string name;       // the file name as typed, trimmed
  std::string extension;  // ASCII lower case, one of the export formats
};

// The file-name part of a suggested name, checked for characters no file name may
// hold and for one of the export formats: "INVALID_EXPORT_NAME" or
// "UNSUPPORTED_EXPORT_FORMAT" otherwise.
Result<ExportName> export_validate_name(std::string_view suggested);

// The Save-As title: the given one, or the default, cut to 160 characters.
std::string export_dialog_title(const std::optional<std::string>& title);

// The question asked before an existing file is replaced, in the page's language.
std::string export_replace_question(const std::optional<std::string>& locale);

// Whether the chosen file ends in ".{extension}", ignoring ASCII case.
bool export_has_extension(std::string_view file_name, std::string_view extension);

}  // namespace quarnel
