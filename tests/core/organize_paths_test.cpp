/*
 * Checks the rules that turn track locations into local paths and back, clean folder names, refuse
 * system folders, write the journal and copy or move files. Most tests are tables that pass the
 * path rules explicitly, so Windows and Posix behaviour are both checked on either platform. Only
 * the last test touches the disk, inside a temporary folder.
 */
#include "core/organize/organize_paths.h"

#include <gtest/gtest.h>

#include "core/organize/organize_files.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using platform::PathRules;

// An empty local value means the location must not be resolved to a file.
struct LocationCase {
  const char* location;
  PathRules rules;
  std::optional<std::string> local;
};

TEST(OrganizeLocations, ResolvesLocalFilesOnly) {
  // The host decides much: localhost is dropped in any case, another host becomes a network share
  // under Windows rules and is refused under Posix rules. An escaped slash or NUL is refused
  // because it would change the path's structure, while ".." is resolved, so /home/dj/../etc/a.mp3
  // gives /home/etc/a.mp3. "soundcloud:" rules a location out wherever it stands and in any case.
  const std::vector<LocationCase> cases{
      {"file://localhost/C:/Music/a%20b.mp3", PathRules::Windows, "C:\\Music\\a b.mp3"},
      {"FILE:///C:/Music/x.mp3", PathRules::Windows, "C:\\Music\\x.mp3"},
      {"file://server/share/x.mp3", PathRules::Windows, "\\\\server\\share\\x.mp3"},
      {"file:///Music/x.mp3", PathRules::Windows, std::nullopt},
      {"Music\\a.mp3", PathRules::Windows, std::nullopt},
      {"  D:\\Music\\a.mp3 \n", PathRules::Windows, "D:\\Music\\a.mp3"},
      {"file:///home/dj/a%20b.mp3", PathRules::Posix, "/home/dj/a b.mp3"},
      {"file://LocalHost/home/dj/%C3%A9t%C3%A9.mp3", PathRules::Posix, "/home/dj/\xC3\xA9t\xC3\xA9.mp3"},
      {"file://other/home/dj/a.mp3", PathRules::Posix, std::nullopt},
      {"file:///home/dj/a%2Fb.mp3", PathRules::Posix, std::nullopt},
      {"file:///home/dj/a%00.mp3", PathRules::Posix, std::nullopt},
      {"file:///home/dj/../etc/a.mp3", PathRules::Posix, "/home/etc/a.mp3"},
      {"file:///home/dj/a\nb.mp3", PathRules::Posix, "/home/dj/ab.mp3"},
      {"/home/dj/a.mp3", PathRules::Posix, "/home/dj/a.mp3"},
      {"music/a.mp3", PathRules::Posix, std::nullopt},
      {"", PathRules::Posix, std::nullopt},
      {"SoundCloud:tracks:1", PathRules::Posix, std::nullopt},
      {"/home/dj/SOUNDCLOUD:x.mp3", PathRules::Posix, std::nullopt},
      {"https://api.example/v4/catalog/1", PathRules::Posix, std::nullopt},
      {"file://", PathRules::Posix, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_track_location(c.location, c.rules), c.local) << c.location;
}

TEST(OrganizeLocations, WritesTargetsAsLocalhostUrls) {
  EXPECT_EQ(file_location_for_path("C:\\Sorted\\01 - House\\a b.mp3", PathRules::Windows),
            "file://localhost/C:/Sorted/01%20-%20House/a%20b.mp3");
  // The server of a network path takes the place of localhost in the URL.
  EXPECT_EQ(file_location_for_path("\\\\nas\\share\\a#b.mp3", PathRules::Windows), "file://nas/share/a%23b.mp3");
  EXPECT_EQ(file_location_for_path("/home/dj/Tri\xC3\xA9/100% {x}?.mp3", PathRules::Posix),
            "file://localhost/home/dj/Tri%C3%A9/100%25%20%7Bx%7D%3F.mp3");
  // A path that is not valid UTF-8 is returned unchanged instead of as a URL.
  EXPECT_EQ(file_location_for_path("/a/\xFF.mp3", PathRules::Posix), "/a/\xFF.mp3");
  // What is written reads back as the same path.
  const std::string path = "/home/dj/Tri\xC3\xA9/a b#%.mp3";
  EXPECT_EQ(resolve_track_location(file_location_for_path(path, PathRules::Posix), PathRules::Posix), path);
}

TEST(OrganizeFolderNames, CleansWantedNames) {
  // Runs of spaces, no-break spaces included, shrink to one, while a tab becomes a dash: "02   -",
  // tab, "Techno" gives "02 --Techno". Dots and spaces are trimmed from both ends, and a name with
  // nothing left falls back to "Sans genre".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"01 - House/Deep", "01 - House-Deep"},
      {"  02   -\tTechno  ", "02 --Techno"},
      {"  02 \xC2\xA0 - Techno  ", "02 - Techno"},
      {"a:b*c", "a-b-c"},
      {"...", "Sans genre"},
      {"..", "Sans genre"},
      {"", "Sans genre"},
      {". Disco .", "Disco"},
      {std::string(300, 'x'), std::string(80, 'x')},
      {std::string(100, 'e') + "\xC3\xA9", std::string(80, 'e')},
  };
  for (const auto& [wanted, name] : cases) EXPECT_EQ(organize_folder_name(wanted), name) << wanted;
  std::string accents;
  for (int i = 0; i < 90; ++i) accents += "\xC3\xA9";
  // The limit of 80 counts characters, not bytes: 80 two-byte letters make 160 bytes.
  EXPECT_EQ(organize_folder_name(accents).size(), 160u);
}

TEST(OrganizeAudio, TakesOnlyTheOrganisersExtensions) {
  for (const char* name : {"a.mp3", "b.WMA", "c.Flac", "d.alac", "e.opus", "f.aiff"})
    EXPECT_TRUE(is_organizable_audio(name)) << name;
  // The extensions wave, mp4 and oga are refused here although is_audio_extension accepts them, so
  // the two checks are not interchangeable.
  for (const char* name : {"a.wave", "b.mp4", "c.oga", "d", ".mp3", "e.txt"})
    EXPECT_FALSE(is_organizable_audio(name)) << name;
}

TEST(OrganizeRoots, RefusesSystemLocations) {
  // Under Windows rules a folder name that merely starts with "windows" is already refused.
  const std::vector<std::pair<const char*, PathRules>> refused{
      {"C:\\Users\\dj\\AppData\\Local\\x", PathRules::Windows},
      {"C:\\ProgramData", PathRules::Windows},
      {"D:\\Music\\windows sets", PathRules::Windows},
      {"/", PathRules::Posix},
      {"/etc", PathRules::Posix},
      {"/usr/share/music", PathRules::Posix},
      {"/lib64", PathRules::Posix},
      {"/var/tmp/x", PathRules::Posix},
      {"/home/dj/.config/app", PathRules::Posix},
      {"/home/dj/.cache", PathRules::Posix},
  };
  for (const auto& [text, rules] : refused) EXPECT_TRUE(is_system_organize_root(text, "/home/dj", rules)) << text;
  // Near misses: under Posix rules the names must match whole, so /library is not /lib and
  // .configs is not .config.
  for (const char* text : {"/home/dj/Sorted", "/media/usb/.local-ish", "/library", "/home/dj/.configs"})
    EXPECT_FALSE(is_system_organize_root(text, "/home/dj", PathRules::Posix)) << text;
  EXPECT_FALSE(is_system_organize_root("D:\\Sorted", "", PathRules::Windows));
}

TEST(OrganizeJournal, IsWrittenIndentedInRecordOrder) {
  Journal journal{1, "copy", "/r", 12, {}, false};
  EXPECT_EQ(*organize_journal_text(journal),
            "{\n  \"version\": 1,\n  \"mode\": \"copy\",\n  \"root\": \"/r\",\n  \"createdMs\": 12,\n"
            "  \"ops\": [],\n  \"undone\": false\n}");
  // The spaces around the location must survive, since the journal keeps the text as recorded.
  journal.ops.push_back({"t\xC3\xA9", "/m/a.mp3", "/r/H/a.mp3", 5, " a ", "file://localhost/r/H/a.mp3"});
  journal.undone = true;
  EXPECT_EQ(*organize_journal_text(journal),
            "{\n  \"version\": 1,\n  \"mode\": \"copy\",\n  \"root\": \"/r\",\n  \"createdMs\": 12,\n"
            "  \"ops\": [\n    {\n      \"trackId\": \"t\xC3\xA9\",\n      \"from\": \"/m/a.mp3\",\n"
            "      \"to\": \"/r/H/a.mp3\",\n      \"size\": 5,\n      \"location\": \" a \",\n"
            "      \"newLocation\": \"file://localhost/r/H/a.mp3\"\n    }\n  ],\n  \"undone\": true\n}");
  // Text that is not valid UTF-8 yields no journal at all, rather than an altered path.
  journal.root = "\xFF";
  EXPECT_FALSE(organize_journal_text(journal));
}

TEST(OrganizeFiles, CopiesAndMovesWithoutReplacing) {
  testing_support::TempFolder temp;
  const auto source = temp.write("a.mp3", "audio");
  const auto taken = temp.write("taken.mp3", "theirs");
  // These functions return an error that tests true on failure, so EXPECT_TRUE means refused and
  // EXPECT_FALSE means done.
  EXPECT_TRUE(copy_file_verified(source, taken, 5));
  EXPECT_EQ(testing_support::read_text(taken), "theirs");
  EXPECT_TRUE(move_file_verified(source, taken, 5));
  // A refused move must leave the source in place.
  EXPECT_EQ(testing_support::read_text(source), "audio");
  // The last argument is the expected size. "audio" has 5 bytes, so 4 is a mismatch, and no target
  // may remain.
  EXPECT_EQ(copy_file_verified(source, temp / "short.mp3", 4), kCopySizeMismatch);
  EXPECT_FALSE(std::filesystem::exists(temp / "short.mp3"));
  EXPECT_FALSE(copy_file_verified(source, temp / "copy.mp3", 5));
  // The successful move comes last because it uses up the source.
  EXPECT_FALSE(move_file_verified(source, temp / "moved.mp3", 5));
  EXPECT_EQ(testing_support::read_text(temp / "moved.mp3"), "audio");
  EXPECT_FALSE(std::filesystem::exists(source));
}

}  // namespace
}  // namespace quarnel
