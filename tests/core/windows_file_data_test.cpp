/*
 * Checks two pure conversions of raw Windows file data, the reparse attribute and tag into a yes
 * or no, and file times into Unix milliseconds.
 */
#include <gtest/gtest.h>

#include "platform/windows_file_data.h"

namespace quarnel::platform {
namespace {

struct ReparseCase {
  const char* what;
  std::uint32_t attributes;
  std::uint32_t tag;
  bool name_surrogate;
};

TEST(WindowsFileData, OnlyReparsePointsWithTheNameSurrogateBitNameAnotherObject) {
  // Both the attribute 0x400 and the tag bit 0x20000000 are needed. 0xA000000C has that bit,
  // 0x80000013 and 0x9000001A do not.
  const ReparseCase cases[] = {
      {"symbolic link", 0x400 | 0x10, 0xA000000C, true},
      {"junction", 0x400 | 0x10, 0xA0000003, true},
      {"file symbolic link", 0x400 | 0x20, 0xA000000C, true},
      {"deduplicated file", 0x400 | 0x20, 0x80000013, false},
      {"cloud placeholder", 0x400 | 0x20, 0x9000001A, false},
      {"tag without the reparse attribute", 0x10, 0xA000000C, false},
      {"plain folder", 0x10, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_name_surrogate(c.attributes, c.tag), c.name_surrogate) << c.what;
}

TEST(WindowsFileData, FileTimesBecomeUnixMillisecondsRoundedDown) {
  constexpr std::uint64_t k1970 = 116444736000000000;
  EXPECT_EQ(unix_ms_from_file_time(k1970), 0);
  EXPECT_EQ(unix_ms_from_file_time(k1970 + 17'000'000'000'000'000 + 9'999), 1'700'000'000'000);
  // A millisecond has 10,000 ticks of 100 ns. Times before 1970 round down, not towards zero:
  // 10,001 ticks before gives -2, where plain division would give -1.
  EXPECT_EQ(unix_ms_from_file_time(k1970 - 1), -1);
  EXPECT_EQ(unix_ms_from_file_time(k1970 - 10'000), -1);
  EXPECT_EQ(unix_ms_from_file_time(k1970 - 10'001), -2);
  EXPECT_EQ(unix_ms_from_file_time(0), -11'644'473'600'000);
}

}  // namespace
}  // namespace quarnel::platform
