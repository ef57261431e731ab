/*
 * Checks which paths inside_root_text counts as below a root: Windows rules ignore letter case,
 * Posix rules do not, and a root is not inside itself.
 */
#include "core/music_folders/music_file_check.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(InsideRootText, ComparesByThePathKeyOfEachRuleSet) {
  struct Case {
    const char* path;
    const char* root;
    PathRules rules;
    bool inside;
  };
  // Musical starts with the letters of Music but is another folder.
  const Case cases[] = {
      {"c:\\music\\A.mp3", "C:\\Music", PathRules::Windows, true},
      {"C:\\Music", "C:\\Music\\", PathRules::Windows, false},
      {"C:\\Musical\\a.mp3", "C:\\Music", PathRules::Windows, false},
      {"/music/A.mp3", "/Music", PathRules::Posix, false},
      {"/Music/A.mp3", "/Music/", PathRules::Posix, true},
      {"/Music", "/Music", PathRules::Posix, false},
  };
  for (const Case& c : cases) EXPECT_EQ(inside_root_text(c.path, c.root, c.rules), c.inside) << c.path;
}

}  // namespace
}  // namespace quarnel
