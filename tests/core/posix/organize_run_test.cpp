/*
 * Runs the sorting of music files into a root folder, by copy or move, and checks files, journal
 * and reported reasons together. A run writes its journal before the first operation and again as
 * operations are added or taken back, and records the journal's path in the app's state file. Undo
 * later works from that journal. Hooks let the tests step in just before a file operation or
 * replace the journal writing, so that races, full disks and a killed process can be set up at an
 * exact point.
 */
#include "core/organize/organize_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "core/organize/organize_files.h"
#include "core/organize/organize_undo.h"
#include "core/paths/path_text.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempFolder;

// A music folder, a root beside it and the place a run gets from the host.
class OrganizeTest : public ::testing::Test {
 protected:
  OrganizeTest() {
    // Resolved because the tests compare whole paths as text with what the run reports.
    music = fs::canonical(temp.folder("music"));
    root = fs::canonical(temp.folder("root"));
    place.home = temp / "home";
    place.music_roots = {music};
    place.app_data = temp / "app";
    // A fixed time gives the journal a known name, rangement-1700000000123.json. Tests with a
    // second run raise it first, so that each run has a journal of its own.
    place.now_ms = 1700000000123;
    place.progress = [this](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); };
  }

  std::string track(const std::string& name, const std::string& bytes = "abc") {
    return path_to_string(temp.write("music/" + name, bytes));
  }
  Result<OrganizeRunResult> run(const std::string& mode, const std::vector<OrganizeItem>& items,
                                const OrganizeRunHooks& hooks = {}) {
    return organize_run(path_to_string(root), mode, items, place, hooks);
  }
  // Joins id and reason into one text, so that a whole list can be compared in order.
  static std::vector<std::string> reasons(const std::vector<SkippedItem>& skipped) {
    std::vector<std::string> out;
    for (const auto& s : skipped) out.push_back(s.track_id + " " + s.reason);
    return out;
  }
  static std::vector<std::string> ids(const std::vector<OrganizeOperation>& ops) {
    std::vector<std::string> out;
    for (const auto& op : ops) out.push_back(op.track_id);
    return out;
  }
  // Reads the journal back from disk and needs it to be there and well-formed.
  Journal journal_of(const OrganizeRunResult& result) { return *read_organize_journal(result.journal); }

  TempFolder temp;
  fs::path music;
  fs::path root;
  OrganizeRunPlace place;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
};

TEST_F(OrganizeTest, CopyRunSkipsEachReasonAndJournalsWhatItDid) {
  const std::string a = track("a.mp3", "aaaa");
  const std::string b = track("sub/b.FLAC", "bb");
  temp.folder("music/dir.mp3");
  fs::create_symlink(a, music / "link.mp3");
  const std::string outside = path_to_string(temp.write("elsewhere/o.mp3"));
  temp.write("root/Blocked", "file in the way");
  const std::string vanishing = track("v.mp3");
  // Item 2 is given as a file URL. Items 7 and 8 exist as a folder and a link and count as MISSING
  // like item 6. Item 10 repeats item 1 and finds the copy just made. Item 11 needs a folder where
  // a file called Blocked stands.
  const std::vector<OrganizeItem> items{
      {"1", a, "01 - House"},
      {"2", "file://localhost" + b, "01 - House"},
      {"3", "soundcloud:tracks:9", "x"},
      {"4", "relative/a.mp3", "x"},
      {"5", path_to_string(music / "notes.txt"), "x"},
      {"6", path_to_string(music / "gone.mp3"), "x"},
      {"7", path_to_string(music / "dir.mp3"), "x"},
      {"8", path_to_string(music / "link.mp3"), "x"},
      {"9", outside, "x"},
      {"10", a, "01 - House"},
      {"11", track("c.mp3"), "Blocked"},
      {"12", vanishing, "02 - Techno"},
  };
  OrganizeRunHooks hooks;
  // The hook runs after the item has passed its checks, so a source removed here ends in an IO
  // error and not in MISSING.
  hooks.before_operation = [&](const OrganizeOperation& op) {
    if (op.track_id == "12") fs::remove(vanishing);
  };
  auto result = run("copy", items, hooks);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(ids(result->done), (std::vector<std::string>{"1", "2"}));
  const auto skipped = reasons(result->skipped);
  ASSERT_EQ(skipped.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(skipped.begin(), skipped.begin() + 8),
            (std::vector<std::string>{"3 NOT_LOCAL", "4 NOT_LOCAL", "5 NOT_AUDIO", "6 MISSING", "7 MISSING",
                                      "8 MISSING", "9 NOT_AUTHORIZED", "10 EXISTS"}));
  // Only the start is compared for the last two, because the system's own error text follows.
  EXPECT_EQ(skipped[8].rfind("11 FOLDER: ", 0), 0u) << skipped[8];
  EXPECT_EQ(skipped[9].rfind("12 IO: ", 0), 0u) << skipped[9];
  EXPECT_FALSE(result->cancelled);

  const auto& op = result->done[1];
  EXPECT_EQ(op.from, b);
  // The subfolder "sub" isn't carried over, while the spelling of the extension is kept.
  EXPECT_EQ(op.to, path_to_string(root / "01 - House" / "b.FLAC"));
  EXPECT_EQ(op.size, 2u);
  EXPECT_EQ(op.location, "file://localhost" + b);
  // The space in the folder name is written as %20 in the location but stays a space in the path.
  EXPECT_EQ(op.new_location, "file://localhost" + path_to_string(root) + "/01%20-%20House/b.FLAC");
  EXPECT_EQ(read_text(op.to), "bb");
  EXPECT_EQ(read_text(b), "bb");
  EXPECT_FALSE(fs::exists(root / "02 - Techno" / "v.mp3"));

  EXPECT_EQ(result->journal, path_to_string(root / ".quarnel-rangement" / "rangement-1700000000123.json"));
  const Journal journal = journal_of(*result);
  EXPECT_EQ(ids(journal.ops), ids(result->done));
  EXPECT_EQ(journal.mode, "copy");
  EXPECT_FALSE(journal.undone);
  // No temporary file may be left beside the finished journal.
  EXPECT_FALSE(fs::exists(root / ".quarnel-rangement" / "rangement-1700000000123.json.tmp"));
  // dump adds the quotes and escapes, so the path is searched for just as JSON stores it.
  EXPECT_NE(read_text(organize_state_path(place.app_data)).find(nlohmann::json(result->journal).dump()),
            std::string::npos);
  // Twelve items are too few for a report in between, so only the start and the end are told.
  EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 12}, {12, 12}}));

  // The same request again finds every copy in place.
  place.now_ms += 1;
  auto again = run("copy", {items[0], items[1]});
  EXPECT_EQ(reasons(again->skipped), (std::vector<std::string>{"1 EXISTS", "2 EXISTS"}));
}

TEST_F(OrganizeTest, FailsBeforeTouchingAnything) {
  const std::vector<OrganizeItem> items{{"1", track("a.mp3"), "H"}};
  // The mode must match exactly, capitals included.
  for (const char* mode : {"Copy", "", "MOVE"}) EXPECT_EQ(run(mode, items).error(), "ORGANIZE_MODE") << mode;
  const auto with_root = [&](const std::string& text) { return organize_run(text, "copy", items, place).error(); };
  EXPECT_EQ(with_root("root"), "ORGANIZE_ROOT_NOT_ABSOLUTE");
  EXPECT_EQ(with_root(path_to_string(temp / "nothing")), "ORGANIZE_ROOT_MISSING");
  EXPECT_EQ(with_root(path_to_string(music / "a.mp3")), "ORGANIZE_ROOT_MISSING");
  // The link lies in the test's folder but leads to /etc, so the root has to be resolved before it
  // is judged.
  fs::create_directory_symlink("/etc", temp / "etc-link");
  EXPECT_EQ(with_root(path_to_string(temp / "etc-link")), "ORGANIZE_ROOT_SYSTEM");
  // Inside the home given to the run, the data folder is refused as a root too.
  fs::create_directories(temp / "home" / ".local" / "share");
  EXPECT_EQ(with_root(path_to_string(temp / "home" / ".local" / "share")), "ORGANIZE_ROOT_SYSTEM");
  OrganizeRunHooks refusing;
  // The very first journal write fails. That H doesn't exist afterwards shows that folders are
  // made only once a journal is on disk.
  refusing.write_journal = [](const fs::path&, const Journal&) { return std::optional<std::string>("disk says no"); };
  EXPECT_EQ(run("copy", items, refusing).error(), "ORGANIZE_JOURNAL: disk says no");
  EXPECT_FALSE(fs::exists(root / "H"));
}

TEST_F(OrganizeTest, EmptyRequestWritesAnEmptyJournal) {
  auto result = run("move", {});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->done.empty() && result->skipped.empty() && !result->cancelled);
  // Compared as whole text, so a change to the journal's format shows up here.
  EXPECT_EQ(read_text(result->journal),
            *organize_journal_text({1, "move", path_to_string(root), place.now_ms, {}, false}));
  // With no items the start and the end fall together into one report.
  EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));
}

TEST_F(OrganizeTest, JournalFailureEndsTheRunAndRollsBackFailedOperations) {
  std::vector<OrganizeItem> items;
  for (int i = 0; i < 5; ++i) items.push_back({std::to_string(i), track("t" + std::to_string(i) + ".mp3"), "H"});
  int writes = 0;
  std::vector<std::size_t> written_ops;
  OrganizeRunHooks hooks;
  // Counts each attempt but notes the number of operations only for those that succeed, so the
  // failing sixth one is missing from written_ops.
  hooks.write_journal = [&](const fs::path& path, const Journal& journal) -> std::optional<std::string> {
    if (++writes == 6) return "no space";
    written_ops.push_back(journal.ops.size());
    return write_organize_journal(path, journal);
  };
  // Item 1's copy fails: its op is taken off and the journal written again.
  hooks.before_operation = [&](const OrganizeOperation& op) {
    // The size of the file was already read and the operation journaled when its source goes.
    if (op.track_id == "1") fs::remove(op.from);
  };
  auto result = run("copy", items, hooks);
  ASSERT_TRUE(result);
  // Item 4 is in neither list: the failed journal write at item 3 ends the run there.
  EXPECT_EQ(ids(result->done), (std::vector<std::string>{"0", "2"}));
  const auto skipped = reasons(result->skipped);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0].rfind("1 IO: ", 0), 0u);
  EXPECT_EQ(skipped[1], "3 JOURNAL: no space");
  EXPECT_FALSE(result->cancelled);
  // In turn: the empty start, item 0 added, item 1 added, item 1 taken off again, item 2 added.
  EXPECT_EQ(written_ops, (std::vector<std::size_t>{0, 1, 2, 1, 2}));
  // The failed write left the fifth journal in place, which lists just the two copies that were
  // made.
  EXPECT_EQ(ids(journal_of(*result).ops), ids(result->done));
  EXPECT_FALSE(fs::exists(root / "H" / "t3.mp3"));
  EXPECT_FALSE(fs::exists(root / "H" / "t4.mp3"));
}

TEST_F(OrganizeTest, NeverReplacesATargetThatAppearsOrChanges) {
  for (const char* mode : {"copy", "move"}) {
    place.now_ms += 1;
    const std::string source = track(std::string("race-") + mode + ".mp3", "mine");
    OrganizeRunHooks hooks;
    // Opening op.to works because the target folder has been made by now; a stream creates no
    // folders.
    hooks.before_operation = [](const OrganizeOperation& op) { std::ofstream(op.to) << "theirs"; };
    auto result = run(mode, {{"r", source, "H"}}, hooks);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->skipped.size(), 1u) << mode;
    EXPECT_EQ(result->skipped[0].reason.rfind("IO: ", 0), 0u);
    // The foreign file survives and the source stays whole, for a copy as for a move.
    EXPECT_EQ(read_text(root / "H" / fs::path(source).filename()), "theirs");
    EXPECT_EQ(read_text(source), "mine");
    EXPECT_TRUE(journal_of(*result).ops.empty());
  }
  // A source that grows after its size was read: the copy is of another size.
  const std::string growing = track("grow.mp3", "1234");
  OrganizeRunHooks hooks;
  // The source was read as 4 bytes and is 8 long when it is copied.
  hooks.before_operation = [&](const OrganizeOperation&) { std::ofstream(growing, std::ios::app) << "more"; };
  place.now_ms += 1;
  auto result = run("copy", {{"g", growing, "H"}}, hooks);
  EXPECT_EQ(reasons(result->skipped), (std::vector<std::string>{"g IO: ORGANIZE_COPY_SIZE_MISMATCH"}));
  // The copy of the wrong size is removed again.
  EXPECT_FALSE(fs::exists(root / "H" / "grow.mp3"));
  EXPECT_TRUE(journal_of(*result).ops.empty());
}

TEST_F(OrganizeTest, MoveIntoTheSameFolderIsAlreadyThere) {
  // The root now lies inside the music folder, so the source and its target are the same file.
  // That has a reason of its own, apart from EXISTS.
  root = fs::canonical(temp.folder("music/Sorted"));
  const std::string placed = path_to_string(temp.write("music/Sorted/H/a.mp3"));
  auto result = run("move", {{"a", placed, "H"}});
  EXPECT_EQ(reasons(result->skipped), (std::vector<std::string>{"a ALREADY_THERE"}));
}

TEST_F(OrganizeTest, CancelStopsBeforeTheNextItemAndProgressIsThinned) {
  std::vector<OrganizeItem> items;
  for (int i = 0; i < 1000; ++i) items.push_back({std::to_string(i), track("c" + std::to_string(i) + ".mp3"), "H"});
  organize_cancel_flag().store(true);  // a cancel before the run is forgotten
  // Replaces the fixture's callback, so it has to go on filling progress itself.
  place.progress = [&](std::uint64_t done, std::uint64_t total) {
    progress.emplace_back(done, total);
    if (done == 100) organize_cancel_flag().store(true);
  };
  auto result = run("copy", items);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->cancelled);
  // The report at 100 comes before the item with index 100 is handled. That item still finishes,
  // and the flag stops the run before c101: 0 to 100 make 101 copies.
  EXPECT_EQ(result->done.size(), 101u);
  EXPECT_TRUE(result->skipped.empty());
  // Reports come every 25 items, and the closing one gives the full total even after a cancel.
  EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                          {0, 1000}, {25, 1000}, {50, 1000}, {75, 1000}, {100, 1000}, {1000, 1000}}));
  EXPECT_FALSE(fs::exists(root / "H" / "c101.mp3"));
  EXPECT_EQ(journal_of(*result).ops.size(), 101u);
}

// A tmpfs mounted over a folder of the test; nothing when mounting is not allowed.
class SmallDisk {
 public:
  // size is the option text handed to tmpfs, such as "size=256k". A failed mount is only noted,
  // and the test asks mounted() whether to skip.
  SmallDisk(const fs::path& at, const char* size) : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, size) == 0;
  }
  // A local in the test body goes before the fixture's temp, so the mount is gone when the
  // temporary folder is cleared.
  ~SmallDisk() {
    if (mounted_) ::umount(at_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST_F(OrganizeTest, AFullDiskLeavesNoPartialCopy) {
  SmallDisk disk(temp / "small", "size=256k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  // Set only after the mount, so that the journal and the target both land on the small disk.
  root = temp / "small";
  // 512 KiB can't fit on 256 KiB, while the journal written beforehand still does.
  const std::string big = track("big.wav", std::string(512 * 1024, 'w'));
  auto result = run("copy", {{"b", big, "H"}});
  ASSERT_TRUE(result);
  ASSERT_EQ(result->skipped.size(), 1u);
  EXPECT_EQ(result->skipped[0].reason.rfind("IO: ", 0), 0u) << result->skipped[0].reason;
  EXPECT_FALSE(fs::exists(root / "H" / "big.wav"));
  EXPECT_TRUE(journal_of(*result).ops.empty());
}

TEST_F(OrganizeTest, MoveAcrossFileSystemsAndBack) {
  // Mounted before the track is written, which puts the source on the tmpfs and the root on
  // another file system. A plain rename can't cross that border, so the move has to copy and then
  // delete.
  SmallDisk disk(temp / "music" / "stick", "size=4m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  const std::string source = track("stick/x/a b.mp3", "content");
  auto result = run("move", {{"s", source, "H"}});
  ASSERT_TRUE(result);
  ASSERT_EQ(ids(result->done), (std::vector<std::string>{"s"}));
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(result->done[0].new_location, "file://localhost" + path_to_string(root) + "/H/a%20b.mp3");
  // Removes the emptied source folder, so the undo has to make it again before it can put the file
  // back.
  fs::remove(music / "stick" / "x");
  auto undone = organize_undo(result->journal, {music});
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_EQ(ids(undone->undone), (std::vector<std::string>{"s"}));
  EXPECT_EQ(read_text(source), "content");
  // Undo also clears away the folder the run had made, once it is empty.
  EXPECT_FALSE(fs::exists(root / "H"));
}

TEST_F(OrganizeTest, AKilledRunCanStillBeUndone) {
  std::vector<OrganizeItem> items;
  for (int i = 0; i < 6; ++i) items.push_back({std::to_string(i), track("k" + std::to_string(i) + ".mp3"), "H"});
  // The run happens in a child process, so that it can die without taking the test along.
  const pid_t child = ::fork();
  if (child == 0) {
    OrganizeRunHooks hooks;
    hooks.before_operation = [](const OrganizeOperation& op) {
      // SIGKILL lets no handler or destructor run, so undo can rely only on what is already on
      // disk.
      if (op.track_id == "3") ::kill(::getpid(), SIGKILL);
    };
    static_cast<void>(run("move", items, hooks));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that got through the run would leave by _exit and not by a signal, and would fail
  // here.
  ASSERT_TRUE(WIFSIGNALED(status));
  // The state file names the journal, which lists the three moves and the one never begun.
  const auto recorded = read_last_journal(place.app_data);
  ASSERT_TRUE(recorded);
  const std::string journal = *recorded;
  // Four and not three, because an operation is journaled before its file is touched.
  EXPECT_EQ(read_organize_journal(journal)->ops.size(), 4u);
  auto undone = organize_undo(journal, {music});
  ASSERT_TRUE(undone) << undone.error();
  // Undone from the last move back to the first.
  EXPECT_EQ(ids(undone->undone), (std::vector<std::string>{"2", "1", "0"}));
  // Item 3 never reached its target, so there is nothing to move back and it is only reported.
  EXPECT_EQ(reasons(undone->skipped), (std::vector<std::string>{"3 CHANGED_OR_GONE"}));
  // Three files are back and three never left, so all six must stand in the music folder.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(fs::exists(music / ("k" + std::to_string(i) + ".mp3")));
  EXPECT_FALSE(fs::exists(root / "H"));
}

TEST_F(OrganizeTest, AnUnreadableStateFileNamesNoJournal) {
  // No state file exists yet, which counts the same as an unreadable one.
  EXPECT_FALSE(read_last_journal(place.app_data));
  // Covers text that isn't whole JSON, a list instead of an object, and a lastJournal that is a
  // number, empty or absent.
  for (const char* text : {"", "{", "[]", "{\"lastJournal\": 3}", "{\"lastJournal\": \"\"}", "{\"other\": \"x\"}"}) {
    temp.write("app/organize-state.json", text);
    EXPECT_FALSE(read_last_journal(place.app_data)) << text;
  }
  // A returned value would be an error, so false means it was written. It replaces the last broken
  // state file, and the journal it names needn't exist.
  ASSERT_FALSE(record_last_journal(place.app_data, "/r/.quarnel-rangement/rangement-1.json"));
  EXPECT_EQ(read_last_journal(place.app_data), "/r/.quarnel-rangement/rangement-1.json");
}

}  // namespace
}  // namespace quarnel
