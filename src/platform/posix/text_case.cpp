#include "platform/text_case.h"

#include <locale.h>
#include <wctype.h>

namespace quarnel::platform {

char32_t lower_case(char32_t code_point) {
  // The C.UTF-8 locale maps every letter, whatever locale the process runs in.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!locale) return code_point;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code_point), locale));
}

}  // namespace quarnel::platform
