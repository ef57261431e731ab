/*
 * Checks which files a walk of a music folder reports and how it counts the rest. Parameterised
 * cases each arrange a small tree, walk it once and compare the listing and all counters. Separate
 * tests cover the entry limit with its progress events and a volume mounted inside the folder. The
 * last test needs no disk: it checks how a folder and a relative path are joined into one text
 * under Windows and POSIX rules.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "core/music_folders/folder_walk.h"
#include "support/faulty_files.h"
#include "support/host_fakes.h"
#include "support/music_scan_support.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::relative_paths;
using testing_support::TempFolder;
namespace fs = std::filesystem;

// One tree with the result expected of it. visited counts entries met below the root, whatever
// their kind; enumerated counts folders whose listing was tried, the root included.
struct WalkCase {
  const char* name;
  std::function<void(const TempFolder& temp, const fs::path& root)> arrange;
  std::vector<std::string> files;
  std::uint64_t visited;
  std::uint64_t unreadable;
  std::uint64_t excluded;
  std::uint64_t enumerated;
  // Last and defaulted, so that only the case with a refused root has to give it.
  bool root_readable = true;
};

// GoogleTest finds this by its name and prints the case's name in failures instead of the bytes of
// the struct.
void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

class FolderWalk : public ::testing::TestWithParam<WalkCase> {
 protected:
  // A listing refused for one case must not carry over into the next.
  void TearDown() override { testing_support::clear_file_faults(); }
  TempFolder temp;
  testing_support::ManualClock clock;
  FileGate gate{clock};
};

TEST_P(FolderWalk, CountsWhatItMeets) {
  const WalkCase& c = GetParam();
  // Resolved first, because the temporary folder may itself be reached through a link and the
  // expected paths are compared as text.
  const fs::path root = fs::canonical(temp.folder("music"));
  c.arrange(temp, root);
  const ScanReport report = walk_music_root(root, gate, nullptr);
  EXPECT_EQ(relative_paths(report), c.files);
  EXPECT_EQ(report.visited, c.visited);
  EXPECT_EQ(report.unreadable, c.unreadable);
  EXPECT_EQ(report.excluded_directories, c.excluded);
  EXPECT_EQ(report.enumerated_directories, c.enumerated);
  EXPECT_EQ(report.root_readable, c.root_readable);
  EXPECT_FALSE(report.truncated);
  // Each file found has also been confirmed, so nothing may be left pending after a complete walk.
  EXPECT_EQ(report.completed_checks, c.files.size());
  EXPECT_EQ(report.pending_checks, 0u);
  EXPECT_EQ(report.root, root.string());
  for (const auto& entry : report.files) EXPECT_EQ(entry.absolute_path, (root / entry.relative_path).string());
}

// The four numbers of a case are visited, unreadable, excluded and enumerated, in that order.
INSTANTIATE_TEST_SUITE_P(Cases, FolderWalk,
                         ::testing::Values(WalkCase{"AudioNamesOnly",
                                                    [](const TempFolder& tree, const fs::path&) {
                                                      // Five entries are visited: TRACK.MP3, Set,
                                                      // Intro.Flac, cover.jpg and notes.txt. Two folders
                                                      // are listed, the root and Set. Upper or mixed case
                                                      // in the extension makes no difference.
                                                      tree.write("music/TRACK.MP3");
                                                      tree.write("music/Set/Intro.Flac");
                                                      tree.write("music/cover.jpg");
                                                      tree.write("music/Set/notes.txt");
                                                    },
                                                    {"Set/Intro.Flac", "TRACK.MP3"},
                                                    5,
                                                    0,
                                                    0,
                                                    2},
                                           WalkCase{"LinksAreNeverFollowed",
                                                    [](const TempFolder& tree, const fs::path& root) {
                                                      // Named like audio and reachable through two of the
                                                      // links, so following either one would add it to the
                                                      // listing.
                                                      tree.write("elsewhere/outside.mp3");
                                                      tree.write("music/a.mp3");
                                                      fs::create_directory_symlink(tree / "elsewhere",
                                                                                   root / "into-other");
                                                      // Followed, this link would lead back into the root
                                                      // again and again. The four links and a.mp3 make the
                                                      // 5 visited entries, and only the root is listed.
                                                      fs::create_directory_symlink(root, root / "loop");
                                                      fs::create_directory_symlink("/", root / "slash");
                                                      fs::create_symlink(tree / "elsewhere/outside.mp3",
                                                                         root / "linked.mp3");
                                                    },
                                                    {"a.mp3"},
                                                    5,
                                                    0,
                                                    0,
                                                    1},
                                           WalkCase{"SystemFoldersAreCountedNotListed",
                                                    [](const TempFolder& tree, const fs::path&) {
                                                      // Both system folders count as visited and as
                                                      // excluded, but their content doesn't: with kept.wav
                                                      // that makes 3 visited, 2 excluded and 1 enumerated.
                                                      tree.write("music/$RECYCLE.BIN/deleted.mp3");
                                                      tree.write("music/System Volume Information/x.wav");
                                                      tree.write("music/kept.wav");
                                                    },
                                                    {"kept.wav"},
                                                    3,
                                                    0,
                                                    2,
                                                    1},
                                           WalkCase{"RefusedSubFolderCountsOnce",
                                                    [](const TempFolder& tree, const fs::path& root) {
                                                      tree.write("music/Refused/hidden.mp3");
                                                      tree.write("music/Open/b.mp3");
                                                      // The refused folder is counted three ways: visited
                                                      // as an entry, enumerated because its listing was
                                                      // tried, and unreadable because that failed. Hence 3
                                                      // visited (Refused, Open, b.mp3) and 3 enumerated
                                                      // (root, Refused, Open).
                                                      testing_support::refuse_listing(root / "Refused");
                                                    },
                                                    {"Open/b.mp3"},
                                                    3,
                                                    1,
                                                    0,
                                                    3},
                                           WalkCase{"RefusedRootIsUnreadable",
                                                    [](const TempFolder& tree, const fs::path& root) {
                                                      tree.write("music/a.mp3");
                                                      // A refused root gives an empty report too, and only
                                                      // root_readable tells it from a folder without
                                                      // music. The attempt still counts as 1 enumerated
                                                      // and 1 unreadable.
                                                      testing_support::refuse_listing(root);
                                                    },
                                                    {},
                                                    0,
                                                    1,
                                                    0,
                                                    1,
                                                    false},
                                           WalkCase{"NamesThatAreNotUtf8",
                                                    [](const TempFolder& tree, const fs::path&) {
                                                      // The byte 0xFF can't occur in UTF-8. The report
                                                      // shows U+FFFD in its place, written as EF BF BD in
                                                      // the expected name, and the file stays in the
                                                      // listing.
                                                      tree.write("music/bad-\xff-name.mp3");
                                                      // A backslash is an ordinary character in a POSIX
                                                      // file name and must not be turned into a separator.
                                                      tree.write("music/AC\\DC - Live.mp3");
                                                    },
                                                    {"AC\\DC - Live.mp3", "bad-\xEF\xBF\xBD-name.mp3"},
                                                    2,
                                                    0,
                                                    0,
                                                    1}),
                         [](const auto& instance) { return std::string(instance.param.name); });

class FolderWalkLimits : public ::testing::Test {
 protected:
  TempFolder temp;
  testing_support::ManualClock clock;
  FileGate gate{clock};
  // Declared after temp, which it is made from.
  const fs::path root = fs::canonical(temp.folder("music"));
};

TEST_F(FolderWalkLimits, StopsAtTheEntryLimitAndStillConfirmsWhatItFound) {
  temp.write("music/first.mp3");
  const fs::path crowd = temp.folder("music/1");
  // With first.mp3 and the folder itself the tree holds two entries more than the limit, so the
  // walk can't finish. The crowd's names are bare numbers, which keeps them out of the listing.
  for (std::uint64_t i = 0; i < kWalkEntryLimit; ++i) std::ofstream(crowd / std::to_string(i));
  testing::FakeEvents events;
  const ScanReport report = walk_music_root(root, gate, &events);
  EXPECT_EQ(report.visited, kWalkEntryLimit);
  EXPECT_TRUE(report.truncated);
  // first.mp3 has to be met before the crowd uses up the limit, and a truncated walk still reports
  // it.
  EXPECT_EQ(relative_paths(report), std::vector<std::string>{"first.mp3"});
  const auto sent = events.taken();
  // A first event with zero counts and a last one with the final counts are required; how many
  // come between is left open.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front().payload_json,
            R"({"root":")" + root.string() + R"(","visited":0,"files":0,"unreadable":0,"elapsedMs":0})");
  // The comma after the number keeps a longer one, such as 3500001, from matching.
  EXPECT_NE(sent.back().payload_json.find(R"("visited":350000,)"), std::string::npos);
  for (const auto& event : sent) EXPECT_EQ(event.event, "vexmora-music-scan-progress");
}

TEST_F(FolderWalkLimits, AnotherVolumeMountedInsideIsPassedOver) {
  temp.write("music/here.mp3");
  const fs::path mounted = temp.folder("music/usb");
  // Mounting needs rights that an ordinary user lacks, so the test is skipped there and not
  // failed.
  if (::mount("none", mounted.c_str(), "tmpfs", 0, nullptr) != 0) GTEST_SKIP() << "no mount allowed here";
  // Written after the mount, so the file lies on the other volume and not in the folder beneath
  // it.
  std::ofstream(mounted / "there.mp3") << "x";
  const ScanReport report = walk_music_root(root, gate, nullptr);
  ::umount2(mounted.c_str(), MNT_DETACH);
  EXPECT_EQ(relative_paths(report), std::vector<std::string>{"here.mp3"});
  // Only the root was listed. The mounted folder isn't opened and doesn't count as unreadable
  // either.
  EXPECT_EQ(report.enumerated_directories, 1u);
  EXPECT_EQ(report.unreadable, 0u);
}

TEST(PrefixedRelativePath, UnderBothRuleSets) {
  struct Case {
    const char* folder;
    const char* relative;
    PathRules rules;
    const char* expected;
  };
  // Under Windows rules the drive's colon goes and backslashes become slashes: "D:\Edits\" with
  // "//c.mp3" gives "D/Edits/c.mp3", one slash at the joint whatever the two sides bring. Under
  // POSIX rules only the outer slashes are trimmed, and the backslash in "AC\DC" stays part of the
  // name.
  for (const Case& c : {Case{"D:\\Edits", "House/a.mp3", PathRules::Windows, "D/Edits/House/a.mp3"},
                        Case{"\\\\nas\\share\\dj", "b.flac", PathRules::Windows, "nas/share/dj/b.flac"},
                        Case{"D:\\Edits\\", "//c.mp3", PathRules::Windows, "D/Edits/c.mp3"},
                        Case{"/media/AC\\DC", "Live/x.mp3", PathRules::Posix, "media/AC\\DC/Live/x.mp3"},
                        Case{"/srv/music/", "/y.wav", PathRules::Posix, "srv/music/y.wav"}})
    EXPECT_EQ(prefixed_relative_path(c.folder, c.relative, c.rules), c.expected) << c.folder;
}

}  // namespace
}  // namespace quarnel
