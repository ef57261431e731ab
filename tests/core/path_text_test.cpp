/*
 * Pins down how paths are turned into display text and comparison keys, and how folders,
 * extensions and unusable names are recognised under Windows and Posix rules. The rules are passed
 * as an argument, so both sets run on either platform. Keys fold case under Windows rules only,
 * and a backslash separates components there but is part of a name under Posix rules. Several
 * functions compare paths by different standards, which the tables here keep apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/paths/path_text.h"

namespace quarnel {
namespace {

constexpr auto W = PathRules::Windows;
constexpr auto P = PathRules::Posix;

// The two keys differ at the end of the path: key drops trailing separators, gate_key keeps them.
// "C:\" therefore gives "c:" and "c:/".
struct KeyCase {
  PathRules rules;
  std::string input;
  std::string display;
  std::string key;
  std::string gate_key;
};

class PathKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(PathKeys, DisplayTextAndKeys) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(display_text(c.input, c.rules), c.display);
  // Both keys are made from the display text, not the raw input, so the long-path prefix is
  // already gone.
  EXPECT_EQ(path_key(c.display, c.rules), c.key);
  EXPECT_EQ(file_gate_key(c.display, c.rules), c.gate_key);
}

INSTANTIATE_TEST_SUITE_P(
    BothRules, PathKeys,
    testing::Values(
        KeyCase{W, "\\\\?\\D:\\Music\\", "D:\\Music\\", "d:/music", "d:/music/"},
        KeyCase{W, "\\\\?\\UNC\\srv\\share\\Music", "\\\\srv\\share\\Music", "//srv/share/music", "//srv/share/music"},
        KeyCase{W, "\\\\?\\UNC\\", "\\\\", "", "//"}, KeyCase{W, "\\\\?\\", "", "", ""},
        KeyCase{W, "\\\\.\\pipe\\x", "\\\\.\\pipe\\x", "//./pipe/x", "//./pipe/x"},
        KeyCase{W, "d:/music", "d:/music", "d:/music", "d:/music"}, KeyCase{W, "C:\\", "C:\\", "c:", "c:/"},
        KeyCase{W, "C:", "C:", "c:", "c:"}, KeyCase{W, "///", "///", "", "///"},
        KeyCase{W, "\xC3\x84:\\M\xC3\xBCSIK", "\xC3\x84:\\M\xC3\xBCSIK", "\xC3\xA4:/m\xC3\xBCsik",
                "\xC3\xA4:/m\xC3\xBCsik"},
        KeyCase{W, "D:\\\xC4\xB0", "D:\\\xC4\xB0", "d:/i\xCC\x87", "d:/i\xCC\x87"},  // İ lowers to i + dot above
        // Linux tells case apart and "\" is an ordinary character in a name.
        KeyCase{P, "/home/Dj/Music/", "/home/Dj/Music/", "/home/Dj/Music", "/home/Dj/Music/"},
        KeyCase{P, "/", "/", "", "/"}, KeyCase{P, "\\\\?\\D:\\x", "\\\\?\\D:\\x", "\\\\?\\D:\\x", "\\\\?\\D:\\x"},
        KeyCase{P, "/m/a\\b", "/m/a\\b", "/m/a\\b", "/m/a\\b"}));

TEST(PathText, LossyConversionReplacesIllFormedNames) {
#ifdef _WIN32
  // Windows names are UTF-16 and may hold unpaired surrogates.
  const std::filesystem::path first(std::wstring(L"/m/a") + wchar_t(0xD800) + L".mp3");
  const std::filesystem::path second(std::wstring(L"/m/a") + wchar_t(0xDC00) + L".mp3");
#else
  // Neither FF nor FE can occur in valid UTF-8.
  const std::filesystem::path first("/m/a\xFF.mp3"), second("/m/a\xFE.mp3");
#endif
  EXPECT_EQ(path_to_string(first), "/m/a\xEF\xBF\xBD.mp3");
  // Two different files end up with the same text, so converted text cannot serve to tell such
  // files apart or to open them again.
  EXPECT_EQ(path_to_string(second), path_to_string(first));
}

TEST(PathText, TextsFromThePagesNameTheirPathsAsUtf8) {
  const std::string text = "/M\xC3\xBAsica/\xC3\x84rger \xE2\x80\x99 \xF0\x9F\x8E\xA7.mp3";  // Música/Ärger ’ 🎧
  const std::filesystem::path path = path_from_text(text);
  EXPECT_EQ(path_to_string(path), text);
  // Comparing with a path built from a u8 literal proves that the bytes were read as UTF-8 and not
  // in the platform's narrow encoding, which may differ on Windows.
  EXPECT_EQ(path.filename(), std::filesystem::path(u8"\u00C4rger \u2019 \U0001F3A7.mp3"));
  // A byte that is not valid UTF-8 is replaced on the way in, so the resulting path names another
  // file.
  EXPECT_EQ(path_to_string(path_from_text("/m/a\xFF")), "/m/a\xEF\xBF\xBD");
}

struct SystemCase {
  PathRules rules;
  std::string path;
  bool system;
};

class SystemFolders : public testing::TestWithParam<SystemCase> {};

TEST_P(SystemFolders, RefusesOnlyWholeSystemComponents) {
  EXPECT_EQ(is_system_directory_path(GetParam().path, GetParam().rules), GetParam().system) << GetParam().path;
}

// A component must match whole, in any case. Trailing dots and spaces are ignored, so "System
// Volume Information. " matches, but a leading space makes a different name. The Windows folder
// names count under Posix rules too, as the /media/usb cases show.
INSTANTIATE_TEST_SUITE_P(BothRules, SystemFolders,
                         testing::Values(SystemCase{W, "D:\\$recycle.bin\\S-1\\a.mp3", true},
                                         SystemCase{W, "D:\\System Volume Information. \\x", true},
                                         SystemCase{W, "d:/music/recycler", true}, SystemCase{W, "E:\\$Extend", true},
                                         SystemCase{W, "E:\\$RmMetadata\\x", true},
                                         SystemCase{W, "E:\\$WinREAgent", true}, SystemCase{W, "E:\\RECYCLED..", true},
                                         SystemCase{W, "D:\\$RECYCLE.BIN2\\a.mp3", false},
                                         SystemCase{W, "D:\\ System Volume Information", false},
                                         SystemCase{W, "D:\\Music\\Recycled Beats", false},
                                         SystemCase{P, "/media/usb/$RECYCLE.BIN/a.mp3", true},
                                         SystemCase{P, "/media/usb/System Volume Information/x", true},
                                         SystemCase{P, "/media/usb/x\\$RECYCLE.BIN", false},  // one name on Linux
                                         SystemCase{P, "/home/dj/Music", false}));

TEST(AudioExtension, ByExtensionWithoutCase) {
  for (const char* name : {"TRACK.MP3", "Intro.Flac", "a.wav", "a.wave", "a.aiff", "a.aif", "a.aifc", "a.m4a", "a.mp4",
                           "a.aac", "a.ogg", "a.oga", "a.opus", "/m/x.y/b.Mp3"})
    EXPECT_TRUE(is_audio_extension(name, P)) << name;
  // Only the last extension of the last component counts, and a leading dot starts a name rather
  // than an extension, so ".mp3" is not audio.
  for (const char* name : {"cover.jpg", "notes.txt", ".mp3", "mp3", "a.mp3.bak", "a.", "/m/x.mp3/readme"})
    EXPECT_FALSE(is_audio_extension(name, P)) << name;
  EXPECT_TRUE(is_audio_extension("D:\\x.mp3\\b.flac", W));
  // Under Windows rules the backslash ends the folder name "x.mp3", which leaves "readme" without
  // an extension.
  EXPECT_FALSE(is_audio_extension("D:\\x.mp3\\readme", W));
}

TEST(PathLists, RetainOtherPathsComparesByKey) {
  // The first two share the key "d:/a" and are dropped together, although their spelling differs.
  EXPECT_EQ(retain_other_paths({"D:\\A", "d:/a/", "E:\\B"}, "D:\\A\\", W), (std::vector<std::string>{"E:\\B"}));
  // Case matters here, so "/m/a/" stays, with its trailing slash untouched; "/m/A/" goes because
  // only its slash differs.
  EXPECT_EQ(retain_other_paths({"/m/A", "/m/a/", "/m/A/"}, "/m/A", P), (std::vector<std::string>{"/m/a/"}));
}

struct BelowCase {
  PathRules rules;
  std::string path;
  std::string folder;
  bool below;
};

class AtOrBelow : public testing::TestWithParam<BelowCase> {};

TEST_P(AtOrBelow, ComparesComponentByComponent) {
  const BelowCase& c = GetParam();
  EXPECT_EQ(lies_at_or_below(c.path, c.folder, c.rules), c.below) << c.path << " in " << c.folder;
}

INSTANTIATE_TEST_SUITE_P(BothRules, AtOrBelow,
                         testing::Values(BelowCase{W, "D:\\Music\\House\\a.mp3", "D:\\Music", true},
                                         BelowCase{W, "D:\\Music\\House\\a.mp3", "d:\\Music", true},
                                         BelowCase{W, "D:\\Music\\House\\a.mp3", "D:\\music", false},
                                         BelowCase{W, "D:\\Music\\House\\a.mp3", "D:\\Mus", false},
                                         BelowCase{W, "D:\\Music", "D:\\Music\\", true},
                                         BelowCase{W, "D:/Music//./House", "D:\\Music", true},
                                         BelowCase{W, "D:\\Music2\\x.mp3", "D:\\Music", false},
                                         BelowCase{W, "\\\\?\\D:\\Music\\a", "D:\\Music", false},
                                         BelowCase{W, "\\\\srv\\share\\a", "/srv/share", false},
                                         BelowCase{P, "/m/House/a.mp3", "/m", true}, BelowCase{P, "/m", "/m/", true},
                                         BelowCase{P, "/M/a", "/m", false}, BelowCase{P, "/m2/a", "/m", false},
                                         BelowCase{P, "m/a", "/m", false}));

TEST(PathLists, IssuesBelowAFolderKeepTheirOrder) {
  std::vector<FileAccessIssue> issues(3);
  issues[0].path = "/m/b.mp3";
  issues[1].path = "/m2/x.mp3";
  issues[2].path = "/m";
  // The folder itself counts as below, while /m2 shares only its first letters.
  auto kept = issues_below(issues, "/m", P);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].path, "/m/b.mp3");
  EXPECT_EQ(kept[1].path, "/m");
}

TEST(PathText, TextsNoFileNameCanHoldAreRefusedWhole) {
  using namespace std::string_literals;
  struct Case {
    PathRules rules;
    std::string text;
    bool nameable;
  };
  const Case cases[] = {
      {P, "/music/a b/é.mp3", true},
      {P, "/music\0/../../etc"s, false},
      {P, "/music/a:b?*<>|\"\\", true},
      {W, "D:\\Music\\a.mp3", true},
      {W, "\\\\?\\D:\\Music", true},
      {W, "\\\\srv\\share\\x", true},
      {W, "D:\\Mu\0sic"s, false},
      {W, "D:\\Mu\tsic", false},
      {W, "D:\\a?.mp3", false},
      {W, "D:\\a:b", false},
      {W, "D:\\a|b", false},
      {W, "\\\\?\\D:\\a*b", false},
  };
  // The text is refused as a whole; cutting it at the NUL would silently name "/music" instead.
  for (const Case& c : cases) EXPECT_EQ(is_nameable_path_text(c.text, c.rules), c.nameable) << c.text;
}

}  // namespace
}  // namespace quarnel
