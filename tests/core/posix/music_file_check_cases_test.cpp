/*
 * Checks the verdict on a single music file and what that check does to the loaded index. The
 * fixture lays out a main folder, an extra folder and links between places; each test decides
 * whether the folders are saved and an index is loaded before it calls check. check turns the
 * result into one line of text, either a state with the relative path or an error. Later tests
 * compare the loaded listing and look for the index file on disk to see whether it was written.
 */
#include <gtest/gtest.h>

#include "core/music_folders/folder_index.h"
#include "core/music_folders/folder_walk.h"
#include "core/music_folders/music_file_check.h"
#include "core/records/stored_records.h"
#include "support/host_fakes.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::TempFolder;

class MusicFileCheckTest : public ::testing::Test {
 protected:
  // a.mp3 and A.mp3 are two files here, which needs a file system that tells case apart. Set.mp3
  // is a folder with an audio name.
  MusicFileCheckTest() {
    temp.write("music/House/a.mp3", "ID3 a");
    temp.write("music/House/A.mp3", "ID3 A");
    temp.write("music/empty.mp3", "");
    temp.write("music/notes.txt", "text");
    temp.folder("music/Set.mp3");
    temp.write("elsewhere/b.mp3", "ID3 b");
    temp.write("extra/Sets/c.mp3", "ID3 c");
    // One link leads out of the main folder and the other stays inside it, to show that the target
    // makes no difference.
    std::filesystem::create_directory_symlink(temp / "elsewhere", music / "Linked");
    std::filesystem::create_directory_symlink(music / "House", music / "Inside");
  }
  // Until a test calls this no main folder is saved, and check fails as a whole.
  void save_folders() {
    ASSERT_EQ(write_saved_folder(app_data, SavedFolder{1, music.string(), {extra.string()}}), std::nullopt);
  }
  // Loads a listing of the main folder as a scan would have left it.
  void load_index(ScanReport report) {
    // Takes the folder's present identity; with any other, check would answer
    // INDEX_SOURCE_CHANGED.
    report.source_identity = read_folder_identity(gate, music).value();
    scans.loaded = LoadedIndex{music, clock.steady_now(), std::move(report)};
  }
  std::string check(const std::filesystem::path& path) {
    auto result = check_music_file(place, scans, clock.unix_ms(), path.string());
    if (!result) return "error: " + result.error();
    // A result without a file is read as carrying an error text.
    if (result->file) return result->state + " " + result->file->relative_path;
    return result->state + " " + *result->error;
  }
  std::filesystem::path index_file() { return index_file_path(app_data / kIndexFolderName, music); }

  TempFolder temp;
  std::filesystem::path app_data = temp / "app";
  std::filesystem::path music = temp.folder("music");
  std::filesystem::path extra = temp.folder("extra");
  testing::FakeClock clock;
  FileGate gate{clock};
  AssetScope scope;
  SavedFolderPlace place{app_data, gate, scope};
  MusicScans scans;
};

TEST_F(MusicFileCheckTest, NoMainFolderFailsTheCommandEvenBelowAnExtraFolder) {
  EXPECT_EQ(check(extra / "Sets" / "c.mp3"), "error: Aucun dossier musical sélectionné");
}

TEST_F(MusicFileCheckTest, EachFileEndsInItsState) {
  save_folders();
  // The name is judged before the kind: notes.txt and the folder House are excluded for lack of an
  // audio name, while Set.mp3 gets past that and fails as no valid file. A file in the extra
  // folder is reported with that folder's path, less its leading slash, in front.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {music / "House" / "a.mp3", "verified House/a.mp3"},
      {music / "House" / "A.mp3", "verified House/A.mp3"},
      {music / "House" / "gone.mp3", "missing AUDIO_MISSING: No such file or directory (os error 2)"},
      {music / "empty.mp3", "inaccessible AUDIO_FILE_INVALID"},
      {music / "Set.mp3", "inaccessible AUDIO_FILE_INVALID"},
      {music / "notes.txt", "inaccessible INDEX_PATH_EXCLUDED"},
      {music / "House", "inaccessible INDEX_PATH_EXCLUDED"},
      {music / "Linked" / "b.mp3", "inaccessible AUDIO_REPARSE_REFUSED"},
      {music / "Inside" / "a.mp3", "inaccessible AUDIO_REPARSE_REFUSED"},
      {temp / "elsewhere" / "b.mp3", "inaccessible AUDIO_OUTSIDE_AUTHORIZED_ROOT"},
      {music, "inaccessible AUDIO_OUTSIDE_AUTHORIZED_ROOT"},
      {music / "$RECYCLE.BIN" / "x.mp3", "inaccessible INDEX_PATH_EXCLUDED"},
      {extra / "Sets" / "c.mp3", "verified " + extra.relative_path().string() + "/Sets/c.mp3"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(check(path), expected) << path;
}

TEST_F(MusicFileCheckTest, BringsTheLoadedIndexUpToDateOnlyWhenItChanges) {
  save_folders();
  ScanReport listing = walk_music_root(music, gate, nullptr);
  const std::size_t listed = listing.files.size();
  const auto a = std::filesystem::canonical(music / "House" / "a.mp3");
  // A.mp3 exists and late.mp3 doesn't, so checking A.mp3 can settle one of the two and must leave
  // the other.
  listing.pending_paths = {music / "House" / "A.mp3", music / "late.mp3"};
  listing.pending_checks = 2;
  load_index(listing);

  EXPECT_EQ(check(music / "House" / "a.mp3"), "verified House/a.mp3");
  EXPECT_FALSE(std::filesystem::exists(index_file())) << "an unchanged file wrote the index";

  EXPECT_EQ(check(music / "House" / "A.mp3"), "verified House/A.mp3");
  ASSERT_TRUE(std::filesystem::exists(index_file())) << "a dropped pending path must be saved";
  EXPECT_EQ(scans.loaded->report.pending_checks, 1u);
  EXPECT_EQ(scans.loaded->report.waiting_paths, std::vector<std::string>{(music / "late.mp3").string()});
  // Removed so that the next existence check proves a new write.
  std::filesystem::remove(index_file());

  // Grows the file from 5 to 17 bytes, which makes its index entry out of date.
  temp.write("music/House/a.mp3", "ID3 a, longer now");
  EXPECT_EQ(check(a), "verified House/a.mp3");
  EXPECT_TRUE(std::filesystem::exists(index_file()));
  // a.mp3 and A.mp3 stay two entries: the change lands on a.mp3 alone.
  const auto& files = scans.loaded->report.files;
  // The same count as before: the entry was replaced, not added a second time.
  ASSERT_EQ(files.size(), listed);
  auto entry_of = [&](const char* relative) {
    return std::find_if(files.begin(), files.end(), [&](const MusicEntry& e) { return e.relative_path == relative; });
  };
  ASSERT_NE(entry_of("House/a.mp3"), files.end());
  EXPECT_EQ(entry_of("House/a.mp3")->bytes, 17u);
  EXPECT_EQ(entry_of("House/A.mp3")->bytes, 5u);
}

TEST_F(MusicFileCheckTest, AFullIndexTakesNoNewEntry) {
  save_folders();
  ScanReport listing;
  listing.root_readable = true;
  // Made-up entries fill the index to its limit without House/a.mp3 among them. The file is still
  // verified, but it isn't added.
  for (std::uint64_t i = 0; i < kIndexEntryLimit; ++i)
    listing.files.push_back(
        {(music / ("t" + std::to_string(i) + ".mp3")).string(), "t" + std::to_string(i) + ".mp3", 1, 0});
  load_index(std::move(listing));
  EXPECT_EQ(check(music / "House" / "a.mp3"), "verified House/a.mp3");
  EXPECT_EQ(scans.loaded->report.files.size(), kIndexEntryLimit);
}

TEST_F(MusicFileCheckTest, AReplacedMainFolderIsNeverUpdated) {
  save_folders();
  load_index(walk_music_root(music, gate, nullptr));
  // Has to come after load_index, which sets the real identity itself. The mismatch fails the
  // whole command and doesn't become a state of the file.
  scans.loaded->report.source_identity = "another folder";
  EXPECT_EQ(check(music / "House" / "a.mp3"), "error: INDEX_SOURCE_CHANGED");
}

}  // namespace
}  // namespace quarnel
