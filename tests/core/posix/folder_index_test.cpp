/*
 * Tests the stored index of a music folder: how entry paths are checked and joined, how a listing
 * is saved and loaded, and what a load answers when the stored file is altered, missing or left by
 * an interrupted save. The FolderIndex fixture keeps one music folder and one index directory
 * under a temporary folder, and its save and load turn each result into a short text to compare.
 * Tampering tests build a manifest by hand, wrap it in an envelope with its SHA-256 digest and
 * write it over the current file. A second file, the previous copy, backs up the current one.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "core/music_folders/folder_index.h"
#include "core/paths/path_text.h"
#include "core/records/index_writers.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::read_text;
using testing_support::TempFolder;
namespace fs = std::filesystem;

// Malformed paths and unwanted ones have separate codes. Under Windows rules a device name is
// refused in a folder or file part, whatever its case or extension, so "Aux .flac" and
// "LPT1/x.flac" fail while COM0, CONSOLE and con-1 pass. POSIX rules accept colons, backslashes
// and device names, but still refuse empty parts, "..", a leading slash and control characters.
TEST(IndexEntryPath, FollowsTheRulesOfEachSystem) {
  struct Case {
    PathRules rules;
    std::string relative;
    std::string expected;  // the joined path, or the failure text
  };
  const std::string windows = "D:\\Music";
  const std::string posix = "/music";
  // 31,996 + 4 = 32,000 characters, the longest relative path accepted; one more "a" makes 32,001
  // and fails under both rules. The root does not count towards this, since the joined Windows
  // path of 32,009 characters passes while a POSIX one of 32,008 would not.
  const std::string longest = std::string(31'996, 'a') + ".mp3";
  const std::vector<Case> cases{
      {PathRules::Windows, "Disco/a.mp3", "D:\\Music\\Disco\\a.mp3"},
      {PathRules::Windows, "Disco\\a.mp3", "D:\\Music\\Disco\\a.mp3"},
      {PathRules::Windows, "COM0/CONSOLE/con-1.mp3", "D:\\Music\\COM0\\CONSOLE\\con-1.mp3"},
      {PathRules::Windows, "trailing. /x.mp3", "D:\\Music\\trailing. \\x.mp3"},
      {PathRules::Windows, "a//b.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "/a.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "./a.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "a/../b.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "a/. ./b.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "a:b.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "what?.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "con.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "Aux .flac", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "lpt9.wav", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "LPT1/x.flac", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "tab\there.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Windows, "notes.txt", "INDEX_PATH_EXCLUDED"},
      {PathRules::Windows, "$RECYCLE.BIN/a.mp3", "INDEX_PATH_EXCLUDED"},
      {PathRules::Windows, "", "INDEX_PATH_INVALID"},
      {PathRules::Windows, longest, windows + "\\" + longest},
      {PathRules::Windows, "a" + longest, "INDEX_PATH_INVALID"},
      {PathRules::Posix, "AC\\DC - Live.mp3", "/music/AC\\DC - Live.mp3"},
      {PathRules::Posix, "a:b/con.mp3", "/music/a:b/con.mp3"},
      {PathRules::Posix, "..\\x.mp3", "/music/..\\x.mp3"},
      {PathRules::Posix, "a//b.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Posix, "../x.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Posix, "/etc/x.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Posix, "a\x01.mp3", "INDEX_PATH_INVALID"},
      {PathRules::Posix, "System Volume Information/x.mp3", "INDEX_PATH_EXCLUDED"},
      {PathRules::Posix, "cover.jpg", "INDEX_PATH_EXCLUDED"},
      {PathRules::Posix, "a" + longest, "INDEX_PATH_INVALID"},
  };
  for (const Case& c : cases) {
    auto joined = resolve_index_entry_text(c.rules == PathRules::Windows ? windows : posix, c.relative, c.rules);
    // Only the first 40 characters go into the message, because some of the paths are about 32,000
    // long.
    EXPECT_EQ(joined ? *joined : joined.error(), c.expected) << c.relative.substr(0, 40);
  }
}

// validate_index_entry remembers accepted entries in the SeenKeys it is given, so the set must be
// shared by the entries of one listing and be new for the next. A nullopt result means the entry
// is valid.
TEST(IndexEntryPath, EntriesDifferingOnlyInCaseCollideUnderWindowsRulesOnly) {
  const MusicEntry upper{"D:\\Music\\A.mp3", "A.mp3", 1, 1};
  const MusicEntry lower{"D:\\Music\\a.mp3", "a.mp3", 1, 1};
  SeenKeys windows;
  EXPECT_EQ(validate_index_entry("D:\\Music", upper, windows, PathRules::Windows), std::nullopt);
  EXPECT_EQ(validate_index_entry("D:\\Music", lower, windows, PathRules::Windows), "INDEX_ENTRY_INVALID");
  SeenKeys posix;
  EXPECT_EQ(validate_index_entry("/m", {"/m/A.mp3", "A.mp3", 1, 1}, posix, PathRules::Posix), std::nullopt);
  EXPECT_EQ(validate_index_entry("/m", {"/m/a.mp3", "a.mp3", 1, 1}, posix, PathRules::Posix), std::nullopt);
}

// Gives lower-case hex: 32 digest bytes become 64 characters, and the buffer has one more for the
// terminating zero that sodium_bin2hex writes.
std::string sha256_hex(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

// Changes the first match only. A missing match fails the test, as otherwise a tampering step
// could leave the text as it was. EXPECT is used because ASSERT cannot return from a function that
// has a result.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class FolderIndex : public ::testing::Test {
 protected:
  // The named files are not created on disk; a save accepts them all the same. Each entry's size
  // is simply the length of its name.
  ScanReport listing(std::vector<std::string> names) {
    ScanReport report;
    report.root = root.string();
    report.root_readable = true;
    for (const auto& name : names)
      report.files.push_back({(root / name).string(), name, name.size(), 1'700'000'000'000});
    return report;
  }
  // The number after "skipped" counts the paths that the save left out of the index.
  std::string save(const ScanReport& report) {
    auto saved = save_music_index(index, root, report, gate, 1'700'000'000'000);
    return saved ? "skipped " + std::to_string(saved->size()) : saved.error();
  }
  // The names of the files a load answers, or its failure text.
  std::string load() {
    // A load has three outcomes: a failure, success with nothing stored yet, or a report. A
    // warning follows the names, as in "old.mp3; warning ...".
    auto loaded = load_music_index(index, root, gate);
    if (!loaded) return loaded.error();
    if (!*loaded) return "nothing";
    std::string names;
    for (const auto& entry : (*loaded)->files) names += entry.relative_path + ";";
    if ((*loaded)->index_warning) names += " warning " + *(*loaded)->index_warning;
    return names;
  }
  std::string identity() { return *read_folder_identity(gate, root); }
  // Written by hand so that tests can store manifests a save would not produce. Root and identity
  // are the real ones, so a refusal comes from the part that a test changes.
  std::string manifest_json(const std::string& files_json, std::uint64_t pending = 0) {
    return R"({"schema":1,"root":")" + root.string() + R"(","identity":")" + identity() +
           R"(","saved_at_ms":5,"files":[)" + files_json +
           R"(],"visited":2,"unreadable":0,"truncated":false,"excluded_directories":0,"pending":)" +
           std::to_string(pending) + "}";
  }
  // The paths go in without JSON escaping, so callers must pass names free of quotes and
  // backslashes.
  std::string entry_json(const std::string& absolute, const std::string& relative) {
    return R"({"absolutePath":")" + absolute + R"(","relativePath":")" + relative + R"(","bytes":1,"modifiedMs":2})";
  }
  // The digest is computed from the payload as given, so an altered manifest passes the integrity
  // check and reaches the checks behind it.
  static std::string envelope_of(const std::string& payload) {
    return envelope_text({1, sha256_hex(payload), payload});
  }
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // next load. It does not create the index directory; an earlier save has to.
  void write_current(const std::string& text) { std::ofstream(current, std::ios::binary) << text; }

  TempFolder temp;
  // Members are initialised in this order and build on each other: root needs temp, the two file
  // paths need index and root, and gate needs clock.
  fs::path root = fs::canonical(temp.folder("music"));
  fs::path index = temp / "app/library-index-v1";
  fs::path current = index_file_path(index, root);
  // replace_extension adds the dot itself, so the copy sits beside the .json file under the same
  // hash with the ending .previous.
  fs::path previous = fs::path(current).replace_extension("previous");
  testing_support::ManualClock clock;
  FileGate gate{clock};
};

TEST_F(FolderIndex, RoundTripKeepsNamesAndPendingPaths) {
  EXPECT_EQ(load(), "nothing");
  ScanReport report = listing({"AC\\DC - Live.mp3", "Set/b.flac"});
  // The second path lies outside the root, so it is skipped and the pending count of 2 comes back
  // as 1.
  report.pending_paths = {root / "Later/c.mp3", temp / "outside.mp3"};
  report.pending_checks = 2;
  EXPECT_EQ(save(report), "skipped 1");
  EXPECT_EQ(current.filename().string(), sha256_hex(root.string()) + ".json");
  auto loaded = load_music_index(index, root, gate);
  ASSERT_TRUE(loaded && *loaded);
  const ScanReport& back = **loaded;
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_EQ(back.files[0].relative_path, "AC\\DC - Live.mp3");
  EXPECT_EQ(back.files[0].absolute_path, (root / "AC\\DC - Live.mp3").string());
  EXPECT_EQ(back.pending_paths, std::vector<fs::path>{root / "Later/c.mp3"});
  EXPECT_EQ(back.pending_checks, 1u);
  EXPECT_EQ(back.waiting_paths, std::vector<std::string>{(root / "Later/c.mp3").string()});
  EXPECT_EQ(back.source_identity, identity());
  EXPECT_TRUE(back.cache_hit && back.restored && back.root_readable);
  EXPECT_FALSE(back.index_warning);
  // Nothing left over from the save.
  std::vector<std::string> names;
  for (const auto& file : fs::directory_iterator(index)) names.push_back(file.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{current.filename().string()});
}

// Only one save has been made, so there is no previous copy to fall back on and each refusal
// surfaces as INDEX_REBUILD_REQUIRED with its own code.
TEST_F(FolderIndex, ChangedFilesAreRefusedWithTheirCode) {
  ASSERT_EQ(save(listing({"a.mp3"})), "skipped 0");
  // Changing good directly leaves the old digest in place, whereas a changed payload sent through
  // envelope_of gets a matching one.
  const std::string good = read_text(current);
  const std::string payload = manifest_json(entry_json((root / "a.mp3").string(), "a.mp3"));
  struct Case {
    const char* name;
    std::function<void()> tamper;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"one payload character", [&] { write_current(replaced(good, "a.mp3", "b.mp3")); }, "INDEX_INTEGRITY_INVALID"},
      {"digest in upper case",
       [&] {
         const std::string sha = sha256_hex(payload);
         std::string upper = sha;
         for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         write_current(replaced(envelope_of(payload), sha, upper));
       },
       "INDEX_INTEGRITY_INVALID"},
      {"extra envelope key", [&] { write_current(replaced(good, R"({"schema":1,)", R"({"schema":1,"x":0,)")); },
       "INDEX_JSON_INVALID"},
      {"extra manifest key",
       [&] { write_current(envelope_of(replaced(payload, R"("pending":0)", R"("pending":0,"x":1)"))); },
       "INDEX_PAYLOAD_INVALID"},
      {"truncated", [&] { write_current(good.substr(0, good.size() / 2)); }, "INDEX_JSON_INVALID"},
      {"climbing path",
       [&] { write_current(envelope_of(manifest_json(entry_json((temp / "x.mp3").string(), "../x.mp3")))); },
       "INDEX_PATH_INVALID"},
      {"absolute path", [&] { write_current(envelope_of(manifest_json(entry_json("/x.mp3", "/x.mp3")))); },
       "INDEX_PATH_INVALID"},
      {"entry of another folder",
       [&] { write_current(envelope_of(manifest_json(entry_json((temp / "a.mp3").string(), "a.mp3")))); },
       "INDEX_ENTRY_INVALID"},
      {"repeated entry",
       [&] {
         const std::string e = entry_json((root / "a.mp3").string(), "a.mp3");
         write_current(envelope_of(manifest_json(e + "," + e)));
       },
       "INDEX_ENTRY_INVALID"},
      {"pending count differs",
       [&] {
         // Three checks are claimed but two paths are listed; when paths are present, their number
         // must equal the count.
         write_current(envelope_of(
             replaced(manifest_json("", 3), R"("pending":3)", R"("pending":3,"pending_paths":["p.mp3","q.mp3"])")));
       },
       "INDEX_ENTRY_INVALID"},
      {"another folder's key",
       [&] { write_current(envelope_of(replaced(payload, root.string() + "\"", root.string() + "x\""))); },
       "INDEX_SOURCE_OR_SCHEMA_INVALID"},
      {"another identity", [&] { write_current(envelope_of(replaced(payload, identity(), "1:2:3"))); },
       "INDEX_SOURCE_OR_SCHEMA_INVALID"},
      {"a folder in its place",
       [&] {
         fs::remove(current);
         fs::create_directory(current);
       },
       "INDEX_FILE_INVALID"},
      {"a link in its place",
       [&] {
         // The link leads to a valid index file, so it is refused for being a link and not for its
         // content.
         write_current(good);
         fs::rename(current, temp / "real.json");
         fs::create_symlink(temp / "real.json", current);
       },
       "INDEX_FILE_INVALID"},
      {"over the size limit", [&] { write_current(good + std::string(kIndexFileLimit, ' ')); }, "INDEX_FILE_INVALID"},
  };
  for (const Case& c : cases) {
    // Earlier cases may leave a folder or a link here; remove_all clears either and does not
    // follow the link.
    fs::remove_all(current);
    c.tamper();
    EXPECT_EQ(load(), "INDEX_REBUILD_REQUIRED: " + c.expected) << c.name;
  }
  // An unknown key inside a file entry is ignored, and a pending count without paths is kept as a count only.
  fs::remove_all(current);
  write_current(envelope_of(manifest_json(
      replaced(entry_json((root / "a.mp3").string(), "a.mp3"), R"("bytes")", R"("extra":true,"bytes")"), 3)));
  EXPECT_EQ(load(), "a.mp3;");
  // The stored count of 3 has no paths behind it, so the loaded report has no pending checks.
  EXPECT_EQ((*load_music_index(index, root, gate))->pending_checks, 0u);
}

// Files and pending checks share one limit of 70,000: 69,999 + 2 = 70,001 is refused although each
// number alone is within it. Visited may reach 350,000 but not 350,001.
TEST_F(FolderIndex, Limits) {
  struct Case {
    std::size_t files;
    std::uint64_t pending;
    std::uint64_t visited;
    bool valid;
  };
  for (const Case& c : {Case{70'000, 0, 350'000, true}, Case{69'999, 2, 10, false}, Case{10, 70'001, 10, false},
                        Case{10, 0, 350'001, false}}) {
    Manifest manifest{1, root.string(), identity(), 0, {}, c.visited, 0, false, 0, c.pending, {}};
    for (std::size_t i = 0; i < c.files; ++i) {
      // Numbered names keep the entries distinct, so a duplicate cannot be what fails the larger
      // cases.
      const std::string name = std::to_string(i) + ".mp3";
      manifest.files.push_back({(root / name).string(), name, 1, 1});
    }
    EXPECT_EQ(validate_manifest(manifest, root, gate),
              c.valid ? std::nullopt : std::optional<std::string>("INDEX_SOURCE_OR_SCHEMA_INVALID"))
        << c.files << " " << c.pending << " " << c.visited;
  }
}

// A link is refused even though it leads to a real folder, and so is a plain file. Removing index
// takes away the link only, which frees the name for the file.
TEST_F(FolderIndex, StorageThatIsNoFolderIsRefused) {
  fs::create_directories(index.parent_path());
  fs::create_directory_symlink(temp.folder("elsewhere"), index);
  EXPECT_EQ(load(), "INDEX_STORAGE_INVALID");
  EXPECT_EQ(save(listing({"a.mp3"})), "INDEX_STORAGE_INVALID");
  fs::remove(index);
  std::ofstream(index) << "x";
  EXPECT_EQ(load(), "INDEX_STORAGE_INVALID");
}

TEST_F(FolderIndex, AFailedSaveLeavesNoTemporaryFile) {
  fs::create_directories(current);  // a folder where the index file belongs cannot be replaced
  EXPECT_EQ(save(listing({"a.mp3"})), "INDEX_DESTINATION_INVALID");
  std::vector<fs::path> left;
  for (const auto& file : fs::directory_iterator(index)) left.push_back(file.path());
  EXPECT_EQ(left, std::vector<fs::path>{current});
}

// The second save moves the old.mp3 listing into the previous copy. If a save also did this with a
// broken current file, the last readable listing would be lost.
TEST_F(FolderIndex, ThePreviousCopyStandsInForABrokenCurrentFile) {
  ASSERT_EQ(save(listing({"old.mp3"})), "skipped 0");
  ASSERT_EQ(save(listing({"new.mp3"})), "skipped 0");
  EXPECT_EQ(load(), "new.mp3;");
  const std::string kept = read_text(previous);
  write_current("{");
  EXPECT_EQ(load(), "old.mp3; warning INDEX_PREVIOUS_RESTORED: INDEX_JSON_INVALID");
  // A save over a broken current file leaves the previous copy as it was.
  ASSERT_EQ(save(listing({"third.mp3"})), "skipped 0");
  EXPECT_EQ(read_text(previous), kept);
  // This drops the third.mp3 listing, so the load goes back to old.mp3 and puts the system's error
  // text into the warning.
  fs::remove(current);
  EXPECT_EQ(load(), "old.mp3; warning INDEX_PREVIOUS_RESTORED: No such file or directory (os error 2)");
}

TEST_F(FolderIndex, ARecreatedFolderIsAnotherFolder) {
  ScanReport report = listing({"a.mp3"});
  // Unlike save_music_index, this call reports trouble through index_warning, and it records the
  // folder's identity in the report.
  save_folder_index(temp / "app", root, report, gate, 1);
  EXPECT_FALSE(report.index_warning);
  EXPECT_EQ(report.source_identity, identity());
  fs::rename(root, temp / "music.old");  // keeps the old folder's inode from being reused
  fs::create_directory(root);
  // The path is unchanged, so the same index file is found, but the identity stored in it belongs
  // to the renamed folder.
  EXPECT_EQ(load(), "INDEX_REBUILD_REQUIRED: INDEX_SOURCE_OR_SCHEMA_INVALID");
  const std::string before = read_text(current);
  // The report still carries the first folder's identity, so its listing must not be stored for
  // the new one.
  save_folder_index(temp / "app", root, report, gate, 2);
  EXPECT_EQ(report.index_warning, "INDEX_SOURCE_CHANGED");
  EXPECT_EQ(read_text(current), before);
}

TEST_F(FolderIndex, SaveWarningsOfTheMainFolder) {
  ScanReport unreadable = listing({"a.mp3"});
  unreadable.root_readable = false;
  save_folder_index(temp / "app", root, unreadable, gate, 1);
  EXPECT_EQ(unreadable.index_warning, "INDEX_SAVE_FAILED: INDEX_UNREADABLE_SOURCE");
  ScanReport skipping = listing({"a.mp3", "notes.txt"});
  save_folder_index(temp / "app", root, skipping, gate, 1);
  EXPECT_EQ(skipping.index_warning, "INDEX_FILES_SKIPPED: 1 (" + (root / "notes.txt").string() + ")");
  ScanReport missing_root = listing({"a.mp3"});
  // The report still says the root is readable, so the save gets as far as reading the identity
  // and fails there.
  fs::rename(root, temp / "gone");
  save_folder_index(temp / "app", root, missing_root, gate, 1);
  EXPECT_EQ(missing_root.index_warning,
            "INDEX_SAVE_FAILED: INDEX_ROOT_IDENTITY: No such file or directory (os error 2)");
}

// SIGKILL cannot be caught, so the child gets no chance to tidy up, much as in a sudden stop. Up
// to PreviousKept the load must answer old.mp3 without a warning, which means the current file is
// still in place while the previous copy is made.
TEST_F(FolderIndex, AChildKilledBetweenTheStepsOfASaveLeavesTheOldOrTheNewListing) {
  for (auto step : {IndexSaveStep::TemporaryWritten, IndexSaveStep::TemporaryChecked, IndexSaveStep::PreviousKept,
                    IndexSaveStep::Replaced}) {
    // Resets the listing for each round, and also shows that whatever a killed child left behind
    // does not block the next save.
    ASSERT_EQ(save(listing({"old.mp3"})), "skipped 0");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)save_music_index(index, root, listing({"new.mp3"}), gate, 1, [&](IndexSaveStep reached) {
        if (reached == step) ::raise(SIGKILL);
      });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit would mean the child never reached the step, and the check below would then
    // prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << static_cast<int>(step);
    EXPECT_EQ(load(), step == IndexSaveStep::Replaced ? "new.mp3;" : "old.mp3;") << static_cast<int>(step);
  }
}

}  // namespace
}  // namespace quarnel
