/*
 * Lowers one code point by passing its UTF-16 form to the system's case mapping and decoding the
 * answer. Whatever cannot be mapped to the same number of units comes back unchanged.
 */
#include <windows.h>

#include "platform/text_case.h"

namespace quarnel::platform {

char32_t lower_case(char32_t code_point) {
  // Lone surrogates and values above U+10FFFF have no UTF-16 form.
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return code_point;
  wchar_t units[2];
  int length = 1;
  if (code_point >= 0x10000) {
    // U+1F600 leaves 0xF600 after the subtraction: the upper bits 0x3D give 0xD83D, the lower ten
    // bits 0x200 give 0xDE00.
    units[0] = static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    length = 2;
  } else {
    units[0] = static_cast<wchar_t>(code_point);
  }
  wchar_t lower[2];
  // The invariant locale: no Turkish dotless i on a Turkish system.
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, units, length, lower, 2, nullptr, nullptr, 0) != length)
    return code_point;
  if (length == 1) return lower[0];
  return 0x10000 + ((static_cast<char32_t>(lower[0]) - 0xD800) << 10) + (static_cast<char32_t>(lower[1]) - 0xDC00);
}

}  // namespace quarnel::platform
