/*
 * Tests link attributes and converts file times by plain arithmetic, without system calls.
 */
#include "platform/windows_file_data.h"

namespace quarnel::platform {

namespace {

constexpr std::uint32_t kReparsePointAttribute = 0x400;
constexpr std::uint32_t kNameSurrogateBit = 0x20000000;
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
constexpr std::int64_t kTicksPerMs = 10000;

}  // namespace

bool is_name_surrogate(std::uint32_t attributes, std::uint32_t reparse_tag) {
  return (attributes & kReparsePointAttribute) != 0 && (reparse_tag & kNameSurrogateBit) != 0;
}

std::int64_t unix_ms_from_file_time(std::uint64_t ticks) {
  const std::int64_t since_1970 = static_cast<std::int64_t>(ticks) - kTicksFrom1601To1970;
  // Division rounds toward zero, so a negative remainder takes one more off: -1 tick gives -1 ms,
  // -10000 gives -1 and -10001 gives -2.
  const std::int64_t ms = since_1970 / kTicksPerMs;
  return since_1970 % kTicksPerMs < 0 ? ms - 1 : ms;
}

}  // namespace quarnel::platform
