/*
 * Exercises saving, reading, removing and clearing the user's music folders, and the access that
 * pages get to them, first through the functions and then through the Host dispatcher. A folder
 * has to be chosen in a dialog, or already be saved, before it can be added. The first one becomes
 * the root in the settings file and later ones join its extra list, and the access scope is set
 * again from what is saved. A setting that is damaged or cannot be looked up makes the commands
 * fail instead of being overwritten.
 */
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app/host.h"
#include "core/file_access/gated_operations.h"
#include "core/music_folders/music_folder_commands.h"
#include "core/ports/scripted_dialogs.h"
#include "core/records/record_writers.h"
#include "support/host_fakes.h"
#include "support/os_fixtures.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using testing_support::ManualClock;
using testing_support::read_text;
using testing_support::TempFolder;

// A path as a JSON string, quotes included.
std::string quoted(const std::filesystem::path& path) { return nlohmann::json(path_to_string(path)).dump(); }

class MusicFolders : public ::testing::Test {
 protected:
  std::string status_text() {
    auto status = music_folder_status(place, stale);
    return status ? folder_status_body(*status) : "error: " + status.error();
  }
  // Adds a folder as though the user had chosen it in the host's dialog.
  std::string add(const std::filesystem::path& root) {
    std::error_code error;
    // The choice is remembered in canonical form, while the add gets the spelling the test passed.
    // A path that cannot be resolved is not remembered, and the add then has to refuse it by
    // itself.
    if (auto chosen = std::filesystem::canonical(root, error); !error) choices.remember(chosen.string());
    auto status = add_music_folder(place, admission, stale, root.string());
    return status ? folder_status_body(*status) : "error: " + status.error();
  }
  std::string remove(const std::string& root) {
    auto status = remove_music_folder(place, stale, extra_scans, root);
    return status ? folder_status_body(*status) : "error: " + status.error();
  }
  std::string settings() { return read_text(app_data / "selected_music_folder.json"); }
  void write_settings(const std::string& text) { temp.write("app/selected_music_folder.json", text); }
  static std::string connected(const std::filesystem::path& root, const std::string& extras = "") {
    // The path goes through quoted because backslashes must be escaped in JSON; extras is a ready
    // list of extra() bodies joined by commas.
    return R"({"configured":true,"connected":true,"root":)" + quoted(root) +
           R"(,"message":"Dossier Windows retrouvé","extraRoots":[)" + extras + "]}";
  }
  static std::string extra(const std::filesystem::path& path, bool is_connected) {
    return R"({"path":)" + quoted(path) + R"(,"connected":)" + (is_connected ? "true" : "false") + "}";
  }

  // Declaration order matters: place is built from app_data, gate and scope, and admission from
  // choices and own_folders, so those must come first.
  TempFolder temp;
  std::filesystem::path app_data = temp / "app";
  std::filesystem::path music = temp.folder("music");
  ManualClock clock;
  FileGate gate{clock};
  AssetScope scope;
  SavedFolderPlace place{app_data, gate, scope};
  FolderChoices choices;
  std::vector<std::filesystem::path> own_folders{app_data};
  RootAdmission admission{choices, own_folders};
  // Atomic, as the concurrent test passes it to adds and removes on many threads.
  std::atomic<bool> stale{false};
  ExtraScans extra_scans;
};

TEST_F(MusicFolders, NothingSavedIsAStatusAndMarksTheIndexStale) {
  EXPECT_EQ(
      status_text(),
      R"({"configured":false,"connected":false,"root":null,"message":"Aucun dossier musical sélectionné","extraRoots":[]})");
  // Having no folder is a normal status, not an error, but it still marks the index stale.
  EXPECT_TRUE(stale);
  auto root = authorized_music_root(place);
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error(), "Aucun dossier musical sélectionné");
}

TEST_F(MusicFolders, FirstAddedFolderBecomesTheMainFolderAndIsGranted) {
  EXPECT_EQ(add(temp.path() / "music/"), connected(music));
  EXPECT_FALSE(stale);
  EXPECT_TRUE(scope.allows((music / "House/a.mp3").string()));
  // musicbox begins with the same letters as music, and the next path starts below music but
  // climbs out through the two dots; neither may be granted.
  EXPECT_FALSE(scope.allows((temp / "musicbox/a.mp3").string()));
  EXPECT_FALSE(scope.allows((music / "../app/selected_music_folder.json").string()));
  auto root = authorized_music_root(place);
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(path_to_string(*root), path_to_string(music));  // Windows names it in the verbatim form
}

TEST_F(MusicFolders, AddingAKnownFolderWritesNothing) {
  add(music);
  const std::string before = settings();
  for (const auto& spelling : {music.string() + "/", music.string() + "//", (temp / "./music").string()})
    EXPECT_EQ(add(spelling), connected(music)) << spelling;
  EXPECT_EQ(settings(), before);
  // No .previous file means that the setting was not rewritten, not even with equal text.
  EXPECT_FALSE(std::filesystem::exists(app_data / "selected_music_folder.json.previous"));
}

TEST_F(MusicFolders, LaterFoldersAreExtraFoldersInOrder) {
  const auto edits = temp.folder("edits");
  const auto live = temp.folder("live");
  // make_symlink gives back a reason when it fails, so a system without links skips the test.
  if (auto missing = testing_support::make_symlink(live, temp / "live-link", true)) GTEST_SKIP() << *missing;
  add(music);
  add(edits);
  // The link is saved as the folder it points to, so adding it yields live, placed after edits in
  // the order of the adds.
  EXPECT_EQ(add(temp / "live-link"), connected(music, extra(edits, true) + "," + extra(live, true)));
  EXPECT_EQ(add(edits.string() + "/"), connected(music, extra(edits, true) + "," + extra(live, true)));
  EXPECT_TRUE(scope.allows((live / "a.mp3").string()));
}

TEST_F(MusicFolders, FoldersThatAreNoRealDirectoryAreInaccessible) {
  const auto file = temp.write("music/a.mp3");
  const auto recycle = temp.folder("music/$RECYCLE.BIN");
  // The recycle bin is a real directory and the dot resolves to one, yet both are refused like the
  // file and the absent path.
  for (const auto& path : {file, temp / "missing", recycle, std::filesystem::path(""), std::filesystem::path(".")})
    EXPECT_EQ(add(path), "error: FOLDER_INACCESSIBLE") << path;
  if (!testing_support::make_symlink(temp / "nowhere", temp / "dangling", true)) {
    EXPECT_EQ(add(temp / "dangling"), "error: FOLDER_INACCESSIBLE");
  }
  EXPECT_FALSE(std::filesystem::exists(app_data / "selected_music_folder.json"));
}

TEST_F(MusicFolders, APathHoldingANulIsRefusedWhole) {
  temp.folder("etc");
  // A call that takes a C string would stop at the NUL and see the music folder, which exists. The
  // whole text is judged instead, and refused.
  const std::string climbing = music.string() + std::string(1, '\0') + "/../etc";
  EXPECT_EQ(add(climbing), "error: FOLDER_INACCESSIBLE");
  EXPECT_FALSE(std::filesystem::exists(app_data / "selected_music_folder.json"));
  add(music);
  add(temp / "etc");
  // Cut at the NUL, this would name the saved extra folder etc; the status below shows that it
  // stayed.
  EXPECT_EQ(remove(std::string((temp / "etc").string()) + std::string(1, '\0') + "x"), "error: FOLDER_INACCESSIBLE");
  EXPECT_EQ(status_text(), connected(music, extra(temp / "etc", true)));
}

TEST_F(MusicFolders, UnreadableFolderNamesTheSystemFailure) {
  const auto locked = temp.folder("locked");
  if (auto missing = testing_support::lock_folder(locked, true)) GTEST_SKIP() << *missing;
  // Unlike an absent folder, a locked one has the system's own text added to the code.
  EXPECT_EQ(add(locked), "error: FOLDER_INACCESSIBLE: Permission denied (os error 13)");
}

TEST_F(MusicFolders, AddingReleasesWaitingRetriesBelowTheFolder) {
  const auto track = temp / "later/a.mp3";
  ASSERT_FALSE(gated_open_metadata(gate, track, gate_op::open_audio).ok());  // now deferred for 300 s
  temp.write("later/a.mp3");
  EXPECT_EQ(add(temp / "later"), connected(temp / "later"));
  // The manual clock has not moved, so the 300 seconds are not over; the retry works because the
  // add lifted the wait for paths below its folder.
  EXPECT_TRUE(gated_open_metadata(gate, track, gate_op::open_audio).ok());
}

TEST_F(MusicFolders, RemovingTouchesOnlyExtraFolders) {
  const auto edits = temp.folder("Edits");
  add(music);
  add(edits);
  extra_scans.reports[edits] = ScanReport{};
  extra_scans.reports[temp / "other"] = ScanReport{};
  // Naming the main folder changes nothing and still answers with the status.
  EXPECT_EQ(remove(music.string()), connected(music, extra(edits, true)));
  EXPECT_EQ(remove(edits.string() + "/"), connected(music));
  // The removed folder's scan report goes with it, while the report of another path stays.
  EXPECT_EQ(extra_scans.reports.count(edits), 0u);
  EXPECT_EQ(extra_scans.reports.count(temp / "other"), 1u);
  // Without extra folders the file has no extra key at all.
  EXPECT_EQ(settings(), "{\n  \"schema\": 1,\n  \"root\": " + quoted(music) + "\n}");
}

TEST_F(MusicFolders, ClearDeletesOnlyTheSettingFile) {
  // The result is an optional error, so false means success, also when there is nothing to clear.
  EXPECT_FALSE(clear_music_folder(place));
  add(music);
  add(temp.folder("edits"));
  EXPECT_FALSE(clear_music_folder(place));
  EXPECT_FALSE(std::filesystem::exists(app_data / "selected_music_folder.json"));
  EXPECT_TRUE(std::filesystem::exists(app_data / "selected_music_folder.json.previous"));
  EXPECT_EQ(
      status_text(),
      R"({"configured":false,"connected":false,"root":null,"message":"Aucun dossier musical sélectionné","extraRoots":[]})");
  EXPECT_FALSE(scope.allows((music / "a.mp3").string()));
}

TEST_F(MusicFolders, PagesReachExactlyTheSavedFolders) {
  const auto edits = temp.folder("edits");
  const auto live = temp.folder("live");
  add(music);
  add(edits);
  add(live);
  EXPECT_TRUE(scope.allows((edits / "a.mp3").string()));
  remove(edits.string());
  EXPECT_FALSE(scope.allows((edits / "a.mp3").string()));
  EXPECT_TRUE(scope.allows((music / "a.mp3").string()));
  EXPECT_TRUE(scope.allows((live / "a.mp3").string()));
  // A setting changed outside the commands counts from the next change.
  write_settings(R"({"schema":1,"root":)" + quoted(live) + R"(})");
  // No saved folder matches /none, but the remove still reads the setting again and rebuilds the
  // access from it: music loses its grant and live keeps its own.
  remove("/none");
  EXPECT_FALSE(scope.allows((music / "a.mp3").string()));
  EXPECT_TRUE(scope.allows((live / "a.mp3").string()));
}

// Only "not found" means nothing is saved; a setting that cannot be looked up
// (here a link that loops) is a failure, and nothing overwrites it.
TEST_F(MusicFolders, ASettingThatCannotBeLookedUpIsAFailure) {
  std::filesystem::create_directories(app_data);
  // The link names itself, so resolving it fails with a loop rather than with not found.
  if (auto missing =
          testing_support::make_symlink("selected_music_folder.json", app_data / "selected_music_folder.json", false))
    GTEST_SKIP() << *missing;
  const std::string loop = "Too many levels of symbolic links (os error 40)";
  EXPECT_EQ(status_text(), "error: " + loop);
  EXPECT_EQ(add(music), "error: " + loop);
  EXPECT_EQ(remove(music.string()), "error: " + loop);
  EXPECT_EQ(clear_music_folder(place), loop);
  EXPECT_TRUE(std::filesystem::is_symlink(app_data / "selected_music_folder.json"));
  // The writer refuses by itself too, and the link is still in place afterwards.
  EXPECT_EQ(write_saved_folder(app_data, SavedFolder{1, music.string(), {}}), loop);
  EXPECT_TRUE(std::filesystem::is_symlink(app_data / "selected_music_folder.json"));
}

TEST_F(MusicFolders, MissingFoldersAreStatusesNotErrors) {
  const auto edits = temp.folder("edits");
  write_settings(R"({"schema":1,"root":)" + quoted(temp / "unplugged") + R"(,"extra":[)" + quoted(edits) + R"(,)" +
                 quoted(temp / "gone") + R"(]})");
  EXPECT_EQ(status_text(), R"({"configured":true,"connected":false,"root":)" + quoted(temp / "unplugged") +
                               R"(,"message":"Dossier déplacé ou disque débranché : reconnecte-le","extraRoots":[)" +
                               extra(edits, true) + "," + extra(temp / "gone", false) + "]}");
  EXPECT_TRUE(stale);
  // The absent extra folder is left out without an error, so of two saved ones just edits comes
  // back.
  const auto extra_roots = authorized_extra_roots(place);
  ASSERT_EQ(extra_roots.size(), 1u);
  EXPECT_EQ(path_to_string(extra_roots[0]), path_to_string(edits));
  auto root = authorized_music_root(place);
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error(), "Dossier musical temporairement indisponible : " + FileFailure::os(ENOENT).text);
}

TEST_F(MusicFolders, SavedRootThatIsAFileIsNotAFolder) {
  write_settings(R"({"schema":1,"root":)" + quoted(temp.write("music/a.mp3")) + R"(})");
  auto root = authorized_music_root(place);
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error(), "Le chemin choisi n'est pas un dossier");
}

struct HostileCase {
  // Becomes part of the test name, so it may hold only letters, digits and underscores.
  const char* name;
  std::string text;
  std::string error;
};

class HostileSettings : public MusicFolders, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSettings, AreRefusedWithTheReaderTextByEveryCommand) {
  write_settings(GetParam().text);
  // An intact earlier copy lies beside the damaged setting; the commands must fail all the same
  // and not fall back to it.
  temp.write("app/selected_music_folder.json.previous", R"({"schema":1,"root":)" + quoted(music) + R"(})");
  EXPECT_EQ(status_text(), "error: " + GetParam().error);
  EXPECT_EQ(add(music), "error: " + GetParam().error);
  EXPECT_EQ(remove(music.string()), "error: " + GetParam().error);
  EXPECT_TRUE(authorized_extra_roots(place).empty());
  // A new main folder replaces the damaged setting.
  ASSERT_FALSE(save_saved_folder(app_data, music));
  EXPECT_EQ(status_text(), connected(music));
}

// The first two cases parse but break a rule of the content, so they share a fixed text; the
// others stop the reader at an exact column. In the truncated case the 19 characters up to the
// second colon and the 3 of the open string make column 22. The null fills columns 20 to 23, so
// its error names column 23. The two inputs of 10 MiB must fail at column 1 and column 7, before
// their nesting is followed.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileSettings,
    ::testing::Values(HostileCase{"schema_2", R"({"schema":2,"root":"/m"})", "Configuration du dossier invalide"},
                      HostileCase{"empty_root", R"({"schema":1,"root":""})", "Configuration du dossier invalide"},
                      HostileCase{"empty_file", "", "EOF while parsing a value at line 1 column 0"},
                      HostileCase{"truncated", R"({"schema":1,"root":"/m)",
                                  "EOF while parsing a string at line 1 column 22"},
                      HostileCase{"null_root", R"({"schema":1,"root":null})",
                                  "invalid type: null, expected a string at line 1 column 23"},
                      HostileCase{"wrong_type", R"({"schema":true,"root":"/m"})",
                                  "invalid type: boolean `true`, expected u8 at line 1 column 14"},
                      HostileCase{"duplicate", R"({"schema":1,"schema":1,"root":"/m"})",
                                  "duplicate field `schema` at line 1 column 20"},
                      HostileCase{"deep_nesting", std::string(10 * 1024 * 1024, '['),
                                  "invalid type: sequence, expected u8 at line 1 column 1"},
                      HostileCase{"deep_unknown", R"({"x":)" + std::string(10 * 1024 * 1024, '{'),
                                  "key must be a string at line 1 column 7"}),
    [](const ::testing::TestParamInfo<HostileCase>& test) { return std::string(test.param.name); });

TEST_F(MusicFolders, ConcurrentAddsAndRemovesLoseNoFolder) {
  add(music);
  std::vector<std::filesystem::path> kept, dropped;
  // Numbers divisible by three are dropped, so 8 folders are removed again and 16 kept.
  for (int i = 0; i < 24; ++i) (i % 3 ? kept : dropped).push_back(temp.folder("x" + std::to_string(i)));
  for (const auto& folder : dropped) add(folder);
  std::vector<std::future<std::string>> calls;
  // Adds and removes now change the same setting file at once. One lost update would drop a kept
  // folder or bring back a removed one, which the comparison at the end would show.
  for (const auto& folder : kept) calls.push_back(std::async(std::launch::async, [&, folder] { return add(folder); }));
  for (const auto& folder : dropped)
    calls.push_back(std::async(std::launch::async, [&, folder] { return remove(folder.string()); }));
  for (auto& call : calls) {
    const std::string answer = call.get();
    EXPECT_EQ(answer.rfind("error", 0), std::string::npos) << answer;
  }
  auto saved = load_saved_folder(app_data);
  ASSERT_TRUE(saved.ok() && saved->has_value());
  std::vector<std::string> expected;
  for (const auto& folder : kept) expected.push_back(folder.string());
  auto extras = (*saved)->extra;
  // The adds finish in no fixed order, so both lists are sorted. music is the root and not part of
  // extra.
  std::sort(extras.begin(), extras.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(extras, expected);
}

// The commands as the pages call them, through the host's dispatcher.
TEST(MusicFolderCommands, AnswerThroughTheDispatcher) {
  TempFolder temp;
  const auto music = temp.folder("music");
  const auto script = temp.write("dialogs.json", nlohmann::json::array({music.string()}).dump());
  ScriptedDialogs dialogs(script);
  testing::FakePorts fakes;
  fakes.dialogs_in_use = &dialogs;
  auto folders = testing::test_folders();
  folders.app_data = temp / "app";
  auto host = Host::create(fakes.ports(), folders);
  auto call = [&](const std::string& name, const std::string& args) { return testing::call(*host, name, args); };
  // This dialog answer is what allows the add that follows.
  EXPECT_EQ(call("native_select_music_directory", "{}"), quoted(music));
  EXPECT_EQ(call("native_add_music_folder", R"({"root":)" + quoted(music) + R"(})"),
            R"({"configured":true,"connected":true,"root":)" + quoted(music) +
                R"(,"message":"Dossier Windows retrouvé","extraRoots":[]})");
  EXPECT_EQ(call("native_get_music_folder", "{}"), call("native_remove_music_folder", R"({"root":"/none"})"));
  // Besides the refusal, this leaves the one issue that the diagnostic lists further down.
  EXPECT_EQ(call("native_add_music_folder", R"({"root":)" + quoted(temp / "none") + R"(})"),
            "error: FOLDER_INACCESSIBLE");
  // The command needs no field, yet its arguments must be an object; the setting file still being
  // there shows that no malformed call cleared it.
  for (const char* malformed : {"42", "null", "[]", R"("x")"})
    EXPECT_EQ(call("native_clear_music_folder", malformed).rfind("error: invalid args `args`", 0), 0u) << malformed;
  EXPECT_TRUE(std::filesystem::exists(temp / "app/selected_music_folder.json"));
  EXPECT_EQ(call("native_clear_music_folder", "{}"), "null");
  const std::string report = call("native_file_access_diagnostic", "{}");
  // Compared as a prefix, so whatever follows the kind is not checked here; 2 is the system's
  // number for a path that does not exist.
  EXPECT_EQ(report.rfind(R"({"issues":[{"path":)" + quoted(temp / "none") +
                             R"(,"operation":"canonicalize-directory","rawOsError":2,"kind":"NotFound")",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find(R"(],"errorPaths":1,"omittedIssues":0,"retryDelaySeconds":300,"repairPerformed":false})"),
            std::string::npos)
      << report;

  // The script has no more answers: cancelled. A long title is cut to 160 characters.
  std::string title;
  for (int i = 0; i < 200; ++i) title += "é";
  EXPECT_EQ(call("native_select_music_directory", nlohmann::json{{"title", title}}.dump()), "null");
  const std::string requests = testing_support::read_text(ScriptedDialogs::requests_file(script));
  // The first dialog was opened without a title and got the default one.
  EXPECT_NE(requests.find(R"("title":"Quarnel")"), std::string::npos) << requests;
  // The letter takes two bytes in UTF-8 and substr counts bytes, so 160 characters are 320 bytes.
  EXPECT_NE(requests.find(R"("title":")" + title.substr(0, 320) + R"(")"), std::string::npos) << requests;

  // Each host has a gate of its own: another host's failures are not in its diagnostics.
  testing::FakePorts other_fakes;
  auto other = Host::create(other_fakes.ports(), folders);
  EXPECT_EQ(testing::call(*other, "native_file_access_diagnostic", "{}"),
            R"({"issues":[],"errorPaths":0,"omittedIssues":0,"retryDelaySeconds":300,"repairPerformed":false})");
}

// A page may add only what the user chose in the host's dialog during this run, or
// what is saved; some folders no choice can make a music folder.
TEST(MusicFolderCommands, OnlyChosenOrSavedFoldersCanBeAdded) {
  TempFolder temp;
  const auto music = temp.folder("music");
  const auto edits = temp.folder("edits");
  const auto folders = [&] {
    auto chosen = testing::test_folders();
    chosen.app_data = temp / "app";
    return chosen;
  }();
  // edits is chosen with a closing slash and added below without one; the match must not depend on
  // it.
  const std::vector<std::string> choices{"/", "/proc", temp.path().string(), music.string(), edits.string() + "/"};
  const auto script = temp.write("dialogs.json", nlohmann::json(choices).dump());
  ScriptedDialogs dialogs(script);
  testing::FakePorts fakes;
  fakes.dialogs_in_use = &dialogs;
  auto host = Host::create(fakes.ports(), folders);
  for (std::size_t i = 0; i < choices.size(); ++i) testing::call(*host, "native_select_music_directory", "{}");
  const auto add = [](Host& on, const std::string& root) {
    return testing::call(on, "native_add_music_folder", nlohmann::json{{"root", root}}.dump());
  };
  struct Case {
    std::string root;
    bool added;
  };
  const Case cases[] = {
      {"/", false},                   // chosen, but the whole file system
      {"/proc", false},               // chosen, but a whole volume
      {temp.path().string(), false},  // chosen, but it holds the program's own data
      {"/etc", false},                // never chosen
      {(music / "sub").string(), false},
      {music.string() + "/", true},
      {edits.string(), true},
  };
  // The subfolder has to exist, so that its refusal comes from not being chosen rather than from
  // being absent.
  temp.folder("music/sub");
  for (const Case& c : cases) {
    const std::string answer = add(*host, c.root);
    // rfind at position 0 tests the start of the text, so the left side is true when the answer is
    // no error.
    EXPECT_EQ(answer.rfind("error", 0) != 0, c.added) << c.root << " -> " << answer;
    if (!c.added) {
      EXPECT_EQ(answer, "error: FOLDER_INACCESSIBLE") << c.root;
    }
  }

  // After a restart the saved folders are granted again and may be added; nothing else is.
  testing::FakePorts later_fakes;
  // The new host shares the data folder but has had no dialog, so its rights come from the saved
  // setting alone.
  auto later = Host::create(later_fakes.ports(), folders);
  EXPECT_TRUE(later->services().asset_scope.allows((music / "a.mp3").string()));
  EXPECT_TRUE(later->services().asset_scope.allows((edits / "a.mp3").string()));
  EXPECT_FALSE(later->services().asset_scope.allows((temp / "app/selected_music_folder.json").string()));
  EXPECT_EQ(add(*later, edits.string()).rfind("error", 0), std::string::npos);
  EXPECT_EQ(add(*later, temp.folder("live").string()), "error: FOLDER_INACCESSIBLE");
}

}  // namespace
}  // namespace quarnel
