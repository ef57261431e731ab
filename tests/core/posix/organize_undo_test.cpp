/*
 * Runs real organize jobs in a temporary folder and checks what undoing them through their journal
 * puts back, skips or refuses. run() writes four tracks, copies or moves them into genre folders
 * under the root and hands back the journal path that undo() takes. Between the two calls the
 * tests disturb single files, so a skip reason can be tied to one track. The undone mark lives in
 * the journal on disk.
 */
#include "core/organize/organize_undo.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/organize/organize_files.h"
#include "core/organize/organize_run.h"
#include "core/paths/path_text.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempFolder;

class OrganizeUndoTest : public ::testing::Test {
 protected:
  OrganizeUndoTest() {
    music = fs::canonical(temp.folder("music"));
    root = fs::canonical(temp.folder("root"));
    place.home = temp / "home";
    place.music_roots = {music};
    place.app_data = temp / "app";
    place.now_ms = 42;
  }

  // A run over four tracks in two genres.
  OrganizeRunResult run(const std::string& mode) {
    std::vector<OrganizeItem> items;
    // Track i is 10 + i bytes of one letter: t0.mp3 is ten times 'a', t3.mp3 thirteen times 'd'.
    // No two share a size or content, so files swapped by an undo show up when contents are
    // compared.
    for (int i = 0; i < 4; ++i) {
      const std::string name = "album/t" + std::to_string(i) + ".mp3";
      items.push_back({std::to_string(i),
                       path_to_string(temp.write(
                           "music/" + name, std::string(static_cast<std::size_t>(10 + i), static_cast<char>('a' + i)))),
                       i < 2 ? "01 - House" : "02 - Techno"});
    }
    return *organize_run(path_to_string(root), mode, items, place);
  }
  Result<OrganizeUndoResult> undo(const fs::path& journal) { return organize_undo(journal, {music}); }
  static std::vector<std::string> ids(const std::vector<OrganizeOperation>& ops) {
    std::vector<std::string> out;
    for (const auto& op : ops) out.push_back(op.track_id);
    return out;
  }
  static std::vector<std::string> reasons(const std::vector<SkippedItem>& skipped) {
    std::vector<std::string> out;
    for (const auto& s : skipped) out.push_back(s.track_id + " " + s.reason);
    return out;
  }

  TempFolder temp;
  fs::path music;
  fs::path root;
  OrganizeRunPlace place;
};

// The run handles tracks 0 to 3 and the undo walks back from 3. Copy 3 has changed and stays, copy
// 2 goes, copy 1 stays because its original is gone, copy 0 goes. That gives 2, 0 undone and 3, 1
// skipped.
TEST_F(OrganizeUndoTest, CopyUndoDeletesUntouchedCopiesNewestFirst) {
  const auto result = run("copy");
  fs::remove(music / "album" / "t1.mp3");  // the copy is now the only one
  std::ofstream(root / "02 - Techno" / "t3.mp3", std::ios::app) << "re-encoded";
  auto undone = undo(result.journal);
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_EQ(undone->mode, "copy");
  EXPECT_EQ(ids(undone->undone), (std::vector<std::string>{"2", "0"}));
  EXPECT_EQ(reasons(undone->skipped), (std::vector<std::string>{"3 CHANGED_OR_GONE", "1 ORIGINAL_GONE"}));
  EXPECT_TRUE(fs::exists(root / "01 - House" / "t1.mp3"));
  EXPECT_FALSE(fs::exists(root / "01 - House" / "t0.mp3"));
  EXPECT_TRUE(fs::exists(music / "album" / "t0.mp3"));
  EXPECT_TRUE(fs::exists(root / ".quarnel-rangement"));
  // The mark is set although two tracks were skipped: a partial undo uses up the journal as well.
  EXPECT_TRUE(read_organize_journal(result.journal)->undone);
  EXPECT_EQ(undo(result.journal).error(), "ORGANIZE_ALREADY_UNDONE");

  // Once nothing is left in a genre folder, the folder goes; the root stays.
  place.now_ms += 1;
  // t1.mp3 and t3.mp3 are still here from the first undo and are cleared so that the second run
  // finds its target names free. run() writes all four sources again, including the t1.mp3 removed
  // above.
  fs::remove_all(root / "01 - House");
  fs::remove_all(root / "02 - Techno");
  const auto clean = run("copy");
  ASSERT_EQ(undo(clean.journal)->undone.size(), 4u);
  EXPECT_FALSE(fs::exists(root / "01 - House"));
  EXPECT_FALSE(fs::exists(root / "02 - Techno"));
  EXPECT_TRUE(fs::is_directory(root));
}

TEST_F(OrganizeUndoTest, MoveRunAndItsUndoLeaveTheFilesAsBefore) {
  std::map<std::string, std::string> before;
  const auto result = run("move");
  // The move has already taken the sources away, so the contents are read at the new place and
  // filed under the old one.
  for (const auto& op : result.done) before[op.from] = read_text(op.to);
  ASSERT_EQ(before.size(), 4u);
  fs::remove_all(music / "album");  // parents of the old places are made again
  fs::create_directories(music / "album");
  // Takes the old place of t2.mp3 with other content. The undo must not overwrite it, so track 2
  // stays where the run put it while 3, 1 and 0 go back.
  std::ofstream(music / "album" / "t2.mp3") << "someone else";
  auto undone = undo(result.journal);
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_EQ(ids(undone->undone), (std::vector<std::string>{"3", "1", "0"}));
  EXPECT_EQ(reasons(undone->skipped), (std::vector<std::string>{"2 PLACE_TAKEN"}));
  for (const auto& [from, content] : before)
    if (fs::path(from).filename() != "t2.mp3") {
      EXPECT_EQ(read_text(from), content) << from;
    }
  EXPECT_EQ(read_text(music / "album" / "t2.mp3"), "someone else");
  EXPECT_TRUE(fs::exists(root / "02 - Techno" / "t2.mp3"));
  EXPECT_FALSE(fs::exists(root / "01 - House"));
}

TEST_F(OrganizeUndoTest, ReadsOnlyJournalsWrittenForTheirRoot) {
  const auto result = run("move");
  const std::string good = read_text(result.journal);
  // Parses the good text afresh for each case, so a change does not carry over into the next one.
  const auto journal_with = [&](const std::function<void(nlohmann::ordered_json&)>& change) {
    auto json = nlohmann::ordered_json::parse(good);
    change(json);
    return json.dump(2);
  };
  const fs::path other_root = fs::canonical(temp.folder("other"));
  struct Case {
    const char* name;
    fs::path path;
    std::string text;
    std::string error;
  };
  const std::string journal_name = fs::path(result.journal).filename().string();
  const std::vector<Case> cases{
      {"folder not named for journals", root / "rangement-1.json", good, "ORGANIZE_JOURNAL_PATH"},
      {"folder name in another case", root / ".Quarnel-Rangement" / journal_name, good, "ORGANIZE_JOURNAL_PATH"},
      {"journal of another root", other_root / ".quarnel-rangement" / journal_name, good, "ORGANIZE_JOURNAL_PATH"},
      {"target outside the root", result.journal, journal_with([](auto& j) { j["ops"][0]["to"] = "/etc/passwd"; }),
       "ORGANIZE_JOURNAL_PATH"},
      {"target climbing out", result.journal,
       journal_with([&](auto& j) { j["ops"][0]["to"] = path_to_string(root / ".." / "music" / "x.mp3"); }),
       "ORGANIZE_JOURNAL_PATH"},
      {"move back outside the music", result.journal,
       journal_with([&](auto& j) { j["ops"][0]["from"] = path_to_string(temp / "evil.mp3"); }),
       "ORGANIZE_JOURNAL_PATH"},
      {"missing key", result.journal, journal_with([](auto& j) { j.erase("undone"); }), "ORGANIZE_JOURNAL: "},
      {"truncated", result.journal, good.substr(0, good.size() / 2), "ORGANIZE_JOURNAL: "},
  };
  for (const auto& c : cases) {
    fs::create_directories(c.path.parent_path());
    // Cases that use result.journal overwrite the real journal, which is why the good text is
    // written back after the loop.
    std::ofstream(c.path, std::ios::trunc) << c.text;
    auto undone = undo(c.path);
    ASSERT_FALSE(undone) << c.name;
    // rfind from position 0 can only match at the start, so this is a prefix check. It lets
    // "ORGANIZE_JOURNAL: " stand for any detail that follows, yet does not mistake it for
    // "ORGANIZE_JOURNAL_PATH".
    EXPECT_EQ(undone.error().rfind(c.error, 0), 0u) << c.name << ": " << undone.error();
  }
  // A journal folder that is a link to the real one is refused as well.
  std::ofstream(result.journal, std::ios::trunc) << good;
  fs::create_directory(other_root / "linked");
  fs::create_directory_symlink(root / ".quarnel-rangement", other_root / "linked" / ".quarnel-rangement");
  EXPECT_EQ(undo(other_root / "linked" / ".quarnel-rangement" / journal_name).error(), "ORGANIZE_JOURNAL_PATH");
  // Nothing was touched by the refused journals.
  for (const auto& op : result.done) EXPECT_TRUE(fs::exists(op.to)) << op.to;
  // The good text in its own place is still accepted, so the refusal through the link did not mark
  // it undone.
  ASSERT_TRUE(undo(result.journal));
}

}  // namespace
}  // namespace quarnel
