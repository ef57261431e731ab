/*
 * Checks how a music folder is chosen, in two steps or in one step through the host. In the
 * two-step form, preparing lists the folder and hands out a token, and committing spends that
 * token to save the folder, keep its listing in memory and store its index. The fixture keeps the
 * token of the last successful preparation, so a commit is only adopted after one. A root also has
 * to be remembered in choices first, as if a dialog had answered with it.
 */
#include "core/music_folders/folder_selection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "core/app/host.h"
#include "core/music_folders/folder_index.h"
#include "core/paths/path_text.h"
#include "core/ports/scripted_dialogs.h"
#include "support/host_fakes.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::read_text;
using testing_support::TempFolder;

class FolderSelectionTest : public ::testing::Test {
 protected:
  // Two of the three files have audio names, hence the 2 in "files 2". Without the remembered
  // answer, preparing music would end in FOLDER_INACCESSIBLE, as the unremembered folder "other"
  // does below.
  FolderSelectionTest() {
    temp.write("music/House/a.mp3", "ID3 a");
    temp.write("music/b.flac", "fLaC b");
    temp.write("music/notes.txt", "no");
    choices.remember(music.string());
  }
  std::string prepare(const std::filesystem::path& root, bool feedback = false) {
    auto prepared = prepare_music_folder(place, root.string(), feedback);
    if (!prepared) return "error: " + prepared.error();
    // Reached only on success, so a refused folder leaves the earlier token as it was.
    token = prepared->token;
    return "files " + std::to_string(prepared->files) + " at " + prepared->root;
  }
  std::string commit(const std::string& with) {
    auto report = commit_music_folder(place, with);
    return report ? "adopted " + std::to_string(report->files.size()) : "error: " + report.error();
  }

  // Members are built in the order of declaration: the paths need temp, gate and pending need
  // clock, and place comes after everything it is built from.
  TempFolder temp;
  std::filesystem::path app_data = temp / "app";
  std::filesystem::path music = temp.folder("music");
  testing::FakeClock clock;
  testing::FakeEvents events;
  FileGate gate{clock};
  AssetScope scope;
  MusicScans scans;
  PendingSources pending{clock};
  FolderChoices choices;
  std::vector<std::filesystem::path> own_folders{app_data};
  FolderSelectionPlace place{{app_data, gate, scope}, events, clock, scans, pending, {choices, own_folders}};
  std::string token;
};

TEST_F(FolderSelectionTest, APreparedFolderIsAdoptedWithItsFirstListing) {
  ASSERT_EQ(prepare(music), "files 2 at " + music.string());
  // Files added after the preparation are not walked again by the commit.
  temp.write("music/late.mp3", "ID3 late");
  EXPECT_EQ(commit(token), "adopted 2");
  // The first commit used the token up; a second one with it adopts nothing.
  EXPECT_EQ(commit(token), "error: SOURCE_SELECTION_EXPIRED");
  auto saved = load_saved_folder(app_data);
  ASSERT_TRUE(saved && saved->has_value());
  EXPECT_EQ((*saved)->root, music.string());
  ASSERT_TRUE(scans.loaded);
  EXPECT_EQ(scans.loaded->root, music);
  EXPECT_EQ(scans.loaded->report.files.size(), 2u);
  // Read back from disk, so this covers the stored index apart from the listing held in scans.
  auto stored = load_music_index(app_data / kIndexFolderName, music, gate);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((**stored).files.size(), 2u);
}

TEST_F(FolderSelectionTest, RefusesWhatNoDialogAnsweredOrIsNoFolder) {
  const auto file = temp.write("music/c.mp3", "ID3");
  const auto other = temp.folder("other");
  std::filesystem::create_symlink(file, temp / "file-link");
  struct Case {
    std::string root;
    std::string expected;
  };
  // Neither "other" nor c.mp3 was remembered, yet they get different errors: what is no folder is
  // reported as such before the dialog answers count. The "/../music" spelling leads to the
  // remembered folder and is refused all the same.
  const Case cases[] = {
      {other.string(), "error: FOLDER_INACCESSIBLE"},
      {music.string() + "/../music", "error: FOLDER_INACCESSIBLE"},
      {"music", "error: FOLDER_INACCESSIBLE"},
      {"/", "error: FOLDER_INACCESSIBLE"},
      {file.string(), "error: NOT_A_FOLDER"},
      {(temp / "file-link").string(), "error: NOT_A_FOLDER"},
      {(temp / "deleted").string(), "error: FOLDER_INACCESSIBLE: No such file or directory (os error 2)"},
  };
  // With "/" remembered, its refusal can't come from a missing dialog answer.
  choices.remember("/");
  for (const Case& c : cases) EXPECT_EQ(prepare(c.root), c.expected) << c.root;
  // A folder whose removable drive is gone as a whole.
  const auto media = temp.folder("media");
  ::setenv("QUARNEL_TEST_REMOVABLE_MEDIA", media.c_str(), 1);
  // USB doesn't exist below the media folder, so the answer is FOLDER_OFFLINE and not the "No such
  // file" error of the deleted case.
  EXPECT_EQ(prepare(media / "USB" / "Music"), "error: FOLDER_OFFLINE");
  ::unsetenv("QUARNEL_TEST_REMOVABLE_MEDIA");
  EXPECT_EQ(commit(token), "error: SOURCE_SELECTION_EXPIRED");
}

TEST_F(FolderSelectionTest, AReplacedFolderIsNotAdopted) {
  ASSERT_EQ(prepare(music), "files 2 at " + music.string());
  // The new folder has the same path but is another folder, so comparing path text alone would
  // adopt it.
  std::filesystem::rename(music, temp / "moved");
  std::filesystem::create_directory(music);
  EXPECT_EQ(commit(token), "error: INDEX_SOURCE_CHANGED");
  EXPECT_FALSE(load_saved_folder(app_data).value().has_value());
}

TEST_F(FolderSelectionTest, WaitsForThePageToPaintBeforeListing) {
  // The thread plays the page while prepare runs on the test's own thread. Its deadline turns a
  // missing progress event into a failure instead of an endless loop.
  std::thread page([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& sent : events.taken()) {
        if (sent.event != kFolderProgressEvent) continue;
        const auto payload = nlohmann::json::parse(sent.payload_json);
        EXPECT_EQ(payload["root"], music.string());
        EXPECT_EQ(payload["stage"], "analysing");
        // rfind with position 0 matches only at the start, so 0 means the name begins with this
        // prefix.
        EXPECT_EQ(payload["ack"].get<std::string>().rfind("vexmora-folder-painted-", 0), 0u);
        events.deliver_page_event(payload["ack"], "null");
        return;
      }
      std::this_thread::yield();
    }
    ADD_FAILURE() << "no progress event";
  });
  // EXPECT and not ASSERT: returning here before the join would destroy a running thread object
  // and end the process.
  EXPECT_EQ(prepare(music, true), "files 2 at " + music.string());
  page.join();
}

// The one-step choice of the hidden live-service page, through the host's dispatcher.
TEST(SelectMusicFolder, AdoptsAChosenFolderAndRefusesALinkToAFile) {
  TempFolder temp;
  const auto music = temp.folder("music");
  std::filesystem::create_symlink(temp.write("a.mp3", "ID3"), temp / "link");
  // Answers for three dialogs in order: a link to a file, a null for a dialog closed without a
  // choice, and the real folder. The three calls below must keep that order.
  const auto script =
      temp.write("dialogs.json", nlohmann::json::array({(temp / "link").string(), nullptr, music.string()}).dump());
  ScriptedDialogs dialogs(script);
  testing::FakePorts fakes;
  fakes.dialogs_in_use = &dialogs;
  auto folders = testing::test_folders();
  folders.app_data = temp / "app";
  auto host = Host::create(fakes.ports(), folders);
  EXPECT_EQ(testing::call(*host, "native_select_music_folder", "{}"), "error: Choisis un dossier, pas un fichier");
  EXPECT_EQ(testing::call(*host, "native_select_music_folder", "{}"), "null");
  EXPECT_EQ(testing::call(*host, "native_select_music_folder", "{}"),
            R"({"configured":true,"connected":true,"root":")" + music.string() +
                R"(","message":"Dossier Windows retrouvé","extraRoots":[]})");
  EXPECT_NE(read_text(ScriptedDialogs::requests_file(script)).find("Choisir le dossier musical de Quarnel"),
            std::string::npos);
}

}  // namespace
}  // namespace quarnel
