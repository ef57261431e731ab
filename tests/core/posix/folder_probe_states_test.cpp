/*
 * Tests how the state of a music folder is told from the file system, first for plain paths and
 * then for the folder saved in the app data. The fixture passes its own media folder as the parent
 * of removable drives, so deleting or omitting a folder below it plays the part of an unplugged
 * drive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/music_folders/folder_probe.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::ManualClock;
using testing_support::TempFolder;

class FolderProbeTest : public ::testing::Test {
 protected:
  std::string probe(const std::filesystem::path& root) { return probe_music_folder(gate, root.string(), parents); }

  TempFolder temp;
  std::filesystem::path media = temp.folder("media");
  std::vector<std::filesystem::path> parents{media};
  ManualClock clock;
  FileGate gate{clock};
};

TEST_F(FolderProbeTest, TellsTheSixStatesApart) {
  const auto music = temp.folder("media/USB/Music");
  temp.write("media/USB/Music/a.mp3");
  const auto empty = temp.folder("media/USB/Empty");
  const auto file = temp.write("media/USB/file.mp3");
  std::filesystem::create_directory_symlink(music, temp / "linked");
  const auto locked = temp.folder("media/USB/Locked");
  ::chmod(locked.c_str(), 0);
  // Root ignores permission bits, so the locked folder reads as denied only for other users.
  const bool root = ::geteuid() == 0;

  EXPECT_EQ(probe(music), "connected");
  EXPECT_EQ(probe(temp / "linked"), "connected");
  EXPECT_EQ(probe(empty), "empty");
  EXPECT_EQ(probe(file), "missing");
  EXPECT_EQ(probe(media / "USB" / "Deleted"), "missing");
  // Offline means that the drive folder right below media is gone. With USB present, a deleted
  // subfolder is missing, as is a path outside media.
  EXPECT_EQ(probe(media / "Unplugged" / "Music"), "offline");
  EXPECT_EQ(probe(temp / "not-removable" / "Music"), "missing");
  // This folder was never created, so its name alone decides.
  EXPECT_EQ(probe(media / "USB" / "$RECYCLE.BIN"), "denied");
  EXPECT_EQ(probe(file / "below"), "error");
  if (!root) {
    EXPECT_EQ(probe(locked), "denied");
  }
  ::chmod(locked.c_str(), 0755);
}

TEST_F(FolderProbeTest, TheSavedFolderIsGrantedOrMarksTheIndexStale) {
  AssetScope scope;
  const SavedFolderPlace place{temp / "app", gate, scope};
  std::atomic<bool> stale{false};
  auto none = probe_saved_folder(place, stale, parents);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->state, "none");
  EXPECT_FALSE(none->root);

  const auto music = temp.folder("media/USB/Music");
  ASSERT_EQ(save_saved_folder(place.app_data, music), std::nullopt);
  auto connected = probe_saved_folder(place, stale, parents);
  ASSERT_TRUE(connected);
  EXPECT_TRUE(connected->connected);
  // An empty folder still counts as connected and leaves the stale flag alone.
  EXPECT_EQ(connected->state, "empty");
  EXPECT_FALSE(stale);

  // Removes the whole drive folder, since deleting only Music would read as missing.
  std::filesystem::remove_all(media / "USB");
  auto offline = probe_saved_folder(place, stale, parents);
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->state, "offline");
  EXPECT_EQ(offline->root, music.string());
  EXPECT_FALSE(offline->connected);
  EXPECT_TRUE(stale);
}

}  // namespace
}  // namespace quarnel
