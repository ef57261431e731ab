/*
 * Runs the music scan job on a small real folder and checks where the answer comes from: a walk of
 * the disk, the report kept in memory, or the index file under the app folder. The fixture's scans
 * and extras outlive single calls, so a later scan() builds on earlier ones, and save_folders()
 * has to come before a scan that should succeed. Refused listings, broken locks and a hung file
 * bring about the failures and delays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/file_access/asset_scope.h"
#include "core/music_folders/check_pool.h"
#include "core/music_folders/folder_index.h"
#include "core/music_folders/music_folder_commands.h"
#include "core/music_folders/scan_job.h"
#include "support/faulty_files.h"
#include "support/host_fakes.h"
#include "support/music_scan_support.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using testing_support::relative_paths;
using testing_support::TempFolder;
namespace fs = std::filesystem;

class ScanJob : public ::testing::Test {
 protected:
  ScanJob() {
    temp.write("music/a.mp3");
    temp.write("music/Set/b.flac");
  }
  // The refused listings are set through free functions and belong to no fixture member, so they
  // could carry over into the next test.
  void TearDown() override {
    testing_support::clear_file_faults();
    set_checks_ready_notifier(std::function<void(const std::string&)>());  // the fake events go with the test
  }
  // An ASSERT in here ends only this helper, not the test that calls it.
  void save_folders(const std::vector<fs::path>& extra = {}) {
    SavedFolder folder{1, root.string(), {}};
    for (const auto& path : extra) folder.extra.push_back(path.string());
    ASSERT_EQ(write_saved_folder(app_data, folder), std::nullopt);
  }
  Result<ScanReport> scan(bool force = false, bool resume = false) { return run_scan_job(place, force, resume); }
  // Folds neighbours with the same name into one, so the checks do not depend on how many progress
  // events a walk sends: initial, progress, progress gives two names. taken() also empties the
  // list, so a call sees just the events since the last one.
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& sent : events.taken())
      if (names.empty() || names.back() != sent.event) names.push_back(sent.event);
    return names;
  }

  // Members are built in this order and later ones use earlier ones: the paths need temp, gate
  // needs clock, and place comes last because it ties the others together.
  TempFolder temp;
  fs::path app_data = temp / "app";
  fs::path root = fs::canonical(temp.folder("music"));
  testing_support::ManualClock clock;
  FileGate gate{clock};
  AssetScope scope;
  testing::FakeEvents events;
  MusicScans scans;
  ExtraScans extras;
  ScanPlace place{{app_data, gate, scope}, events, clock, scans, extras};
};

TEST_F(ScanJob, WalksThenAnswersFromMemoryThenFromTheIndexFile) {
  save_folders();
  auto first = scan();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(relative_paths(*first), (std::vector<std::string>{"Set/b.flac", "a.mp3"}));
  EXPECT_FALSE(first->cache_hit || first->restored);
  EXPECT_EQ(first->source_identity, *read_folder_identity(gate, root));
  EXPECT_EQ(first->index_warning, std::nullopt);
  EXPECT_EQ(event_names(),
            (std::vector<std::string>{"vexmora-music-index-initial-scan", "vexmora-music-scan-progress"}));

  auto second = scan();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->cache_hit && second->restored);
  EXPECT_EQ(second->visited, 0u);
  EXPECT_EQ(second->elapsed_ms, 0u);
  EXPECT_EQ(relative_paths(*second), relative_paths(*first));
  auto nothing_pending = scan(false, true);  // a resumption with nothing pending answers like a restore
  ASSERT_TRUE(nothing_pending);
  EXPECT_TRUE(nothing_pending->cache_hit && nothing_pending->restored);
  EXPECT_EQ(nothing_pending->visited, 0u);
  EXPECT_TRUE(event_names().empty());

  // An empty MusicScans with the same app folder acts as a restarted program: nothing is in
  // memory, so the report has to come from the index file that the first scan wrote.
  MusicScans after_restart;
  ScanPlace restarted{{app_data, gate, scope}, events, clock, after_restart, extras};
  auto restored = run_scan_job(restarted, false, false);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_TRUE(restored->cache_hit && restored->restored && restored->root_readable);
  EXPECT_EQ(relative_paths(*restored), relative_paths(*first));
  EXPECT_TRUE(event_names().empty());

  temp.write("music/new.mp3");
  auto forced = scan(true);
  ASSERT_TRUE(forced);
  EXPECT_FALSE(forced->cache_hit || forced->restored);
  EXPECT_EQ(forced->files.size(), 3u);
  EXPECT_EQ(event_names().front(), "vexmora-music-index-initial-scan");
}

TEST_F(ScanJob, AStaleMarkSendsTheScanBackToTheIndexFile) {
  save_folders();
  ASSERT_TRUE(scan());
  // Opening without append cuts the file down to this one brace, and the temporary stream closes
  // at the end of the statement, so the damage is on disk before the next scan.
  std::ofstream(index_file_path(app_data / "library-index-v1", root)) << "{";
  EXPECT_TRUE(scan());  // memory still answers
  scans.stale = true;
  auto reloaded = scan();
  ASSERT_FALSE(reloaded);
  EXPECT_EQ(reloaded.error(), "INDEX_REBUILD_REQUIRED: INDEX_JSON_INVALID");
  // The mark is used up even though the load failed.
  EXPECT_FALSE(scans.stale);
}

TEST_F(ScanJob, FailuresOfTheMainFolder) {
  EXPECT_EQ(scan().error(), "Aucun dossier musical sélectionné");
  save_folders();
  testing_support::refuse_listing(root);
  EXPECT_EQ(scan().error(), "FOLDER_SCAN_ROOT_UNREADABLE");
  testing_support::clear_file_faults();
  ASSERT_TRUE(scan());
  ASSERT_EQ(clear_music_folder(place.folders), std::nullopt);
  EXPECT_EQ(scan().error(), "Aucun dossier musical sélectionné");
  // The folder is saved again so that the broken lock is the one thing left to fail on.
  save_folders();
  scans.scan_lock.mark_broken();
  EXPECT_EQ(scan().error(), "FOLDER_SCAN_LOCK");
  EXPECT_EQ(scan(true).error(), "FOLDER_SCAN_LOCK");
}

TEST_F(ScanJob, ExtraFoldersAreMergedOnceWithTheirPrefix) {
  temp.write("edits/House/c.mp3");
  const fs::path edits = fs::canonical(temp / "edits");
  const fs::path refused = fs::canonical(temp.folder("refused"));
  // edits lies apart, Set lies inside the main folder, and refused cannot be listed. Set/b.flac
  // must therefore appear once, and refused turns into a warning rather than a failed scan.
  save_folders({edits, root / "Set", refused});
  testing_support::refuse_listing(refused);
  auto report = scan();
  ASSERT_TRUE(report) << report.error();
  // Drops the leading slash: /tmp/x/edits would give tmp/x/edits/House/c.mp3 as the relative path,
  // while the absolute path stays the real one.
  std::string prefix = edits.string().substr(1);
  EXPECT_EQ(relative_paths(*report), (std::vector<std::string>{"Set/b.flac", "a.mp3", prefix + "/House/c.mp3"}));
  EXPECT_EQ(report->index_warning, "EXTRA_ROOT_UNAVAILABLE: " + refused.string() + " (FOLDER_SCAN_ROOT_UNREADABLE)");
  const auto merged = std::find_if(report->files.begin(), report->files.end(),
                                   [](const MusicEntry& e) { return e.relative_path.ends_with("House/c.mp3"); });
  EXPECT_EQ(merged->absolute_path, (edits / "House/c.mp3").string());
  EXPECT_EQ(extras.reports.count(edits), 1u);
  std::atomic<bool> stale{false};
  // The trailing slash must not keep the path from matching the saved folder, and the report held
  // for it goes too.
  ASSERT_TRUE(remove_music_folder(place.folders, stale, extras, edits.string() + "/"));
  EXPECT_EQ(extras.reports.count(edits), 0u);
  save_folders({edits, refused});
  ASSERT_TRUE(scan());

  // edits was scanned just before and is not named in the warning; refused is, now with the lock
  // as the reason.
  extras.scan_lock.mark_broken();
  auto locked = scan();
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->index_warning, "EXTRA_ROOT_UNAVAILABLE: " + refused.string() + " (FOLDER_SCAN_LOCK)");
  forget_extra_scans(extras, edits.string());  // an unusable lock is passed over, not waited on
  EXPECT_EQ(extras.reports.count(edits), 1u);
}

TEST_F(ScanJob, AHungFileIsFinishedByAResumptionAndKeptInTheIndex) {
  save_folders();
  testing_support::HungFile hung(root / "sleeping.mp3");
  auto first = scan();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pending_checks, 1u);
  EXPECT_EQ(first->waiting_paths, std::vector<std::string>{hung.path().string()});

  testing_support::ReadyNotices ready;  // in place of the job's own notifier
  // The order matters: ready is set up before the release so that the notice cannot be missed, and
  // the test waits for it because an earlier resumption could find the check still pending.
  hung.release();
  ASSERT_TRUE(ready.wait_for(1));
  auto resumed = scan(false, true);
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->pending_checks, 0u);
  EXPECT_EQ(relative_paths(*resumed), (std::vector<std::string>{"Set/b.flac", "a.mp3", "sleeping.mp3"}));
  EXPECT_TRUE(resumed->cache_hit);
  // Read from disk, past the memory in scans. The first test says that the load worked, the second
  // that an index was found.
  auto stored = load_music_index(app_data / "library-index-v1", root, gate);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->files.size(), 3u);
  EXPECT_EQ((*stored)->pending_checks, 0u);
}

}  // namespace
}  // namespace quarnel
