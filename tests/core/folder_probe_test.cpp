/*
 * Checks volume_root_text against tables of paths; the rules are passed as an argument, so both
 * tables run on any platform.
 */
#include "core/music_folders/folder_probe.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// A share needs both server and share name, so "\\nas" alone has no root.
TEST(VolumeRoot, WindowsTextsNameTheirDriveOrShare) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"E:\\Music\\House", "E:\\"},
      {"e:", "e:\\"},
      {"\\\\nas\\dj\\Music", "\\\\nas\\dj\\"},
      {"\\\\nas\\dj", "\\\\nas\\dj\\"},
      {"\\\\nas", std::nullopt},
      {"\\\\\\share", std::nullopt},
      {"Music", std::nullopt},
      {"E", std::nullopt},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(volume_root_text(path, {}, PathRules::Windows), expected) << path;
}

TEST(VolumeRoot, LinuxVolumesSitOneLevelBelowARemovableParent) {
  // The volume is the parent plus one component. The parent itself, or "/media/djx", which merely
  // starts with the same letters, falls back to "/".
  const std::vector<std::filesystem::path> parents{"/media/dj", "/mnt"};
  const std::pair<const char*, const char*> cases[] = {
      {"/media/dj/USB/Music/House", "/media/dj/USB"},
      {"/mnt/usb", "/mnt/usb"},
      {"/media/dj", "/"},
      {"/media/djx/USB", "/"},
      {"/home/dj/Music", "/"},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(volume_root_text(path, parents, PathRules::Posix), std::optional<std::string>(expected)) << path;
}

}  // namespace
}  // namespace quarnel
