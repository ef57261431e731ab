#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

#include "core/app/host.h"
#include "core/file_access/gated_operations.h"
#include "core/music_folders/music_folder_commands.h"
#include "core/records/record_writers.h"
#include "support/host_fakes.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using testing_support::ManualClock;
using testing_support::read_text;
using testing_support::TempFolder;

class MusicFolders : public ::testing::Test {
 protected:
  std::string status_text() {
    auto status = music_folder_status(place, stale);
    return status ? folder_status_body(*status) : "error: " + status.error();
  }
  std::string add(const std::filesystem::path& root) {
    auto status = add_music_folder(place, stale, root.string());
    return status ? folder_status_body(*status) : "error: " + status.error();
  }
  std::string remove(const std::string& root) {
    auto status = remove_music_folder(place, stale, extra_scans, root);
    return status ? folder_status_body(*status) : "error: " + status.error();
  }
  std::string settings() { return read_text(app_data / "selected_music_folder.json"); }
  void write_settings(const std::string& text) { temp.write("app/selected_music_folder.json", text); }
  static std::string connected(const std::filesystem::path& root, const std::string& extras = "") {
    return R"({"configured":true,"connected":true,"root":")" + root.string() +
           R"(","message":"Dossier Windows retrouvé","extraRoots":[)" + extras + "]}";
  }
  static std::string extra(const std::filesystem::path& path, bool is_connected) {
    return R"({"path":")" + path.string() + R"(","connected":)" + (is_connected ? "true" : "false") + "}";
  }

  TempFolder temp;
  std::filesystem::path app_data = temp / "app";
  std::filesystem::path music = temp.folder("music");
  ManualClock clock;
  FileGate gate{clock};
  AssetScope scope;
  SavedFolderPlace place{app_data, gate, scope};
  std::atomic<bool> stale{false};
  ExtraScans extra_scans;
};

TEST_F(MusicFolders, NothingSavedIsAStatusAndMarksTheIndexStale) {
  EXPECT_EQ(status_text(),
            R"({"configured":false,"connected":false,"root":null,"message":"Aucun dossier musical sélectionné","extraRoots":[]})");
  EXPECT_TRUE(stale);
  auto root = authorized_music_root(place);
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error(), "Aucun dossier musical sélectionné");
}

TEST_F(MusicFolders, FirstAddedFolderBecomesTheMainFolderAndIsGranted) {
  EXPECT_EQ(add(temp.path() / "music/"), connected(music));
  EXPECT_FALSE(stale);
  EXPECT_TRUE(scope.allows((music / "House/a.mp3").string()));
  EXPECT_FALSE(scope.allows((temp / "musicbox/a.mp3").string()));
  EXPECT_FALSE(scope.allows((music / "../app/selected_music_folder.json").string()));
  auto root = authorized_music_root(place);
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(*root, music);
}

TEST_F(MusicFolders, AddingAKnownFolderWritesNothing) {
  add(music);
  const std::string before = settings();
  for (const auto& spelling : {music.string() + "/", music.string() + "//", (temp / "./music").string()})
    EXPECT_EQ(add(spelling), connected(music)) << spelling;
  EXPECT_EQ(settings(), before);
  EXPECT_FALSE(std::filesystem::exists(app_data / "selected_music_folder.json.previous"));
}

TEST_F(MusicFolders, LaterFoldersAreExtraFoldersInOrder) {
  const auto edits = temp.folder("edits");
  const auto live = temp.folder("live");
  std::filesystem::create_directory_symlink(live, temp / "live-link");
  add(music);
  add(edits);
  EXPECT_EQ(add(temp / "live-link"), connected(music, extra(edits, true) + "," + extra(live, true)));
  EXPECT_EQ(add(edits.string() + "/"), connected(music, extra(edits, true) + "," + extra(live, true)));
  EXPECT_TRUE(scope.allows((live / "a.mp3").string()));
}

TEST_F(MusicFolders, FoldersThatAreNoRealDirectoryAreInaccessible) {
  const auto file = temp.write("music/a.mp3");
  const auto recycle = temp.folder("music/$RECYCLE.BIN");
  for (const auto& path : {file, temp / "missing", recycle, std::filesystem::path(""), std::filesystem::path(".")})
    EXPECT_EQ(add(path), "error: FOLDER_INACCESSIBLE") << path;
  std::filesystem::create_symlink(temp / "nowhere", temp / "dangling");
  EXPECT_EQ(add(temp / "dangling"), "error: FOLDER_INACCESSIBLE");
  EXPECT_FALSE(std::filesystem::exists(app_data / "selected_music_folder.json"));
}

TEST_F(MusicFolders, UnreadableFolderNamesTheSystemFailure) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const auto locked = temp.folder("locked");
  std::filesystem::permissions(locked, std::filesystem::perms::owner_exec);
  EXPECT_EQ(add(locked), "error: FOLDER_INACCESSIBLE: Permission denied (os error 13)");
}

TEST_F(MusicFolders, AddingReleasesWaitingRetriesBelowTheFolder) {
  const auto track = temp / "later/a.mp3";
  ASSERT_FALSE(gated_open_metadata(gate, track, gate_op::open_audio).ok());  // now deferred for 300 s
  temp.write("later/a.mp3");
  EXPECT_EQ(add(temp / "later"), connected(temp / "later"));
  EXPECT_TRUE(gated_open_metadata(gate, track, gate_op::open_audio).ok());
}

TEST_F(MusicFolders, RemovingTouchesOnlyExtraFolders) {
  const auto edits = temp.folder("Edits");
  add(music);
  add(edits);
  extra_scans.reports[edits] = ScanReport{};
  extra_scans.reports[temp / "other"] = ScanReport{};
  EXPECT_EQ(remove(music.string()), connected(music, extra(edits, true)));
  EXPECT_EQ(remove(edits.string() + "/"), connected(music));
  EXPECT_EQ(extra_scans.reports.count(edits), 0u);
  EXPECT_EQ(extra_scans.reports.count(temp / "other"), 1u);
  EXPECT_EQ(settings(), "{\n  \"schema\": 1,\n  \"root\": \"" + music.string() + "\"\n}");
}

TEST_F(MusicFolders, ClearDeletesOnlyTheSettingFile) {
  EXPECT_FALSE(clear_music_folder(app_data));
  add(music);
  add(temp.folder("edits"));
  EXPECT_FALSE(clear_music_folder(app_data));
  EXPECT_FALSE(std::filesystem::exists(app_data / "selected_music_folder.json"));
  EXPECT_TRUE(std::filesystem::exists(app_data / "selected_music_folder.json.previous"));
  EXPECT_EQ(status_text(),
            R"({"configured":false,"connected":false,"root":null,"message":"Aucun dossier musical sélectionné","extraRoots":[]})");
  EXPECT_TRUE(scope.allows((music / "a.mp3").string()));  // grants stay for the life of the process
}

TEST_F(MusicFolders, MissingFoldersAreStatusesNotErrors) {
  const auto edits = temp.folder("edits");
  write_settings(R"({"schema":1,"root":")" + (temp / "unplugged").string() + R"(","extra":[")" + edits.string() +
                 R"(",")" + (temp / "gone").string() + R"("]})");
  EXPECT_EQ(status_text(), R"({"configured":true,"connected":false,"root":")" + (temp / "unplugged").string() +
                               R"(","message":"Dossier déplacé ou disque débranché : reconnecte-le","extraRoots":[)" +
                               extra(edits, true) + "," + extra(temp / "gone", false) + "]}");
  EXPECT_TRUE(stale);
  EXPECT_EQ(authorized_extra_roots(place), std::vector<std::filesystem::path>{edits});
  auto root = authorized_music_root(place);
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error(), "Dossier musical temporairement indisponible : No such file or directory (os error 2)");
}

TEST_F(MusicFolders, SavedRootThatIsAFileIsNotAFolder) {
  write_settings(R"({"schema":1,"root":")" + temp.write("music/a.mp3").string() + R"("})");
  auto root = authorized_music_root(place);
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error(), "Le chemin choisi n'est pas un dossier");
}

struct HostileCase {
  const char* name;
  std::string text;
  std::string error;
};

class HostileSettings : public MusicFolders, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSettings, AreRefusedWithTheReaderTextByEveryCommand) {
  write_settings(GetParam().text);
  temp.write("app/selected_music_folder.json.previous", R"({"schema":1,"root":")" + music.string() + R"("})");
  EXPECT_EQ(status_text(), "error: " + GetParam().error);
  EXPECT_EQ(add(music), "error: " + GetParam().error);
  EXPECT_EQ(remove(music.string()), "error: " + GetParam().error);
  EXPECT_TRUE(authorized_extra_roots(place).empty());
  // A new main folder replaces the damaged setting.
  ASSERT_FALSE(save_saved_folder(app_data, music));
  EXPECT_EQ(status_text(), connected(music));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileSettings,
    ::testing::Values(HostileCase{"schema_2", R"({"schema":2,"root":"/m"})", "Configuration du dossier invalide"},
                    HostileCase{"empty_root", R"({"schema":1,"root":""})", "Configuration du dossier invalide"},
                    HostileCase{"empty_file", "", "EOF while parsing a value at line 1 column 0"},
                    HostileCase{"truncated", R"({"schema":1,"root":"/m)", "EOF while parsing a string at line 1 column 22"},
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
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(MusicFolders, ConcurrentAddsAndRemovesLoseNoFolder) {
  add(music);
  std::vector<std::filesystem::path> kept, dropped;
  for (int i = 0; i < 24; ++i) (i % 3 ? kept : dropped).push_back(temp.folder("x" + std::to_string(i)));
  for (const auto& folder : dropped) add(folder);
  std::vector<std::future<std::string>> calls;
  for (const auto& folder : kept) calls.push_back(std::async(std::launch::async, [&, folder] { return add(folder); }));
  for (const auto& folder : dropped)
    calls.push_back(std::async(std::launch::async, [&, folder] { return remove(folder.string()); }));
  for (auto& call : calls) EXPECT_EQ(call.get().rfind("error", 0), std::string::npos);
  auto saved = load_saved_folder(app_data);
  ASSERT_TRUE(saved.ok() && saved->has_value());
  std::vector<std::string> expected;
  for (const auto& folder : kept) expected.push_back(folder.string());
  auto extras = (*saved)->extra;
  std::sort(extras.begin(), extras.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(extras, expected);
}

// The commands as the pages call them, through the host's dispatcher.
TEST(MusicFolderCommands, AnswerThroughTheDispatcher) {
  TempFolder temp;
  const auto music = temp.folder("music");
  testing::FakePorts fakes;
  auto folders = testing::test_folders();
  folders.app_data = temp / "app";
  auto host = Host::create(fakes.ports(), folders);
  auto call = [&](const std::string& name, const std::string& args) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answer = promise->get_future();
    EXPECT_TRUE(host->dispatcher().invoke({name, "main", args, false},
                                          [promise](Answer a) { promise->set_value(std::move(a)); }));
    EXPECT_EQ(answer.wait_for(10s), std::future_status::ready);
    const Answer a = answer.get();
    return (a.ok ? "" : "error: ") + a.text;
  };
  EXPECT_EQ(call("native_add_music_folder", R"({"root":")" + music.string() + R"("})"),
            R"({"configured":true,"connected":true,"root":")" + music.string() +
                R"(","message":"Dossier Windows retrouvé","extraRoots":[]})");
  EXPECT_EQ(call("native_get_music_folder", "{}"), call("native_remove_music_folder", R"({"root":"/none"})"));
  EXPECT_EQ(call("native_add_music_folder", R"({"root":")" + (temp / "none").string() + R"("})"),
            "error: FOLDER_INACCESSIBLE");
  EXPECT_EQ(call("native_clear_music_folder", "{}"), "null");
  const std::string report = call("native_file_access_diagnostic", "{}");
  EXPECT_NE(report.find(R"({"path":")" + (temp / "none").string() + R"(","operation":"canonicalize-directory","rawOsError":2,"kind":"NotFound")"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(R"("retryDelaySeconds":300,"repairPerformed":false})"), std::string::npos);
}

}  // namespace
}  // namespace quarnel
