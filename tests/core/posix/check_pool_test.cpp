/*
 * Tests the batch check that turns candidate paths into music entries, and the follow-up for
 * checks that do not answer in time. The CheckPool tests hand candidates, a FileGate and a
 * ScanReport to run_check_batch, which fills the report and returns the paths still pending. Such
 * a path goes back through resume_music_checks once its notice has arrived. The last test covers
 * dropping a pending path under Windows and POSIX rules.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/music_folders/check_pool.h"
#include "support/faulty_files.h"
#include "support/music_scan_support.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using testing_support::HungFile;
using testing_support::ReadyNotices;
using testing_support::TempFolder;
namespace fs = std::filesystem;

class CheckPool : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so file faults from one test do not reach the
  // next.
  void TearDown() override { testing_support::clear_file_faults(); }
  TempFolder temp;
  fs::path root = fs::canonical(temp.folder("music"));
  testing_support::ManualClock clock;
  FileGate gate{clock};
};

TEST_F(CheckPool, QuickCandidatesAllBecomeEntries) {
  std::vector<fs::path> candidates;
  for (int i = 0; i < 200; ++i) candidates.push_back(temp.write("music/t" + std::to_string(i) + ".mp3", "abc"));
  ScanReport report;
  const auto pending = run_check_batch(root, candidates, gate, report, {});
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(report.completed_checks, 200u);
  ASSERT_EQ(report.files.size(), 200u);
  const auto found = std::find_if(report.files.begin(), report.files.end(),
                                  [](const MusicEntry& e) { return e.relative_path == "t7.mp3"; });
  ASSERT_NE(found, report.files.end());
  EXPECT_EQ(found->absolute_path, (root / "t7.mp3").string());
  EXPECT_EQ(found->bytes, 3u);
  EXPECT_GT(found->modified_ms, 0u);
}

// Four candidates give four completed checks, but only three show up elsewhere: one file, one
// unreadable, one excluded. The link that leads out of the root adds to completed_checks alone.
TEST_F(CheckPool, EachCheckHasOneOutcome) {
  temp.write("elsewhere/out.mp3");
  fs::create_symlink(temp / "elsewhere/out.mp3", root / "link-out.mp3");
  temp.write("music/$RECYCLE.BIN/gone.mp3");
  fs::create_symlink(root / "$RECYCLE.BIN/gone.mp3", root / "to-bin.mp3");
  const std::vector<fs::path> candidates{temp.write("music/ok.mp3"), root / "link-out.mp3", root / "missing.mp3",
                                         root / "to-bin.mp3"};
  ScanReport report;
  EXPECT_TRUE(run_check_batch(root, candidates, gate, report, {}).empty());
  EXPECT_EQ(report.completed_checks, 4u);
  ASSERT_EQ(report.files.size(), 1u);
  EXPECT_EQ(report.files[0].relative_path, "ok.mp3");
  EXPECT_EQ(report.unreadable, 1u);            // missing
  EXPECT_EQ(report.excluded_directories, 1u);  // leads into a system folder
  // A recent failure answers again without touching the disk, even once the file is there.
  temp.write("music/missing.mp3");
  // A fresh report starts its counts at zero, while the gate is the same one and its clock has not
  // moved.
  ScanReport again;
  run_check_batch(root, {root / "missing.mp3"}, gate, again, {});
  EXPECT_EQ(again.unreadable, 1u);
  EXPECT_TRUE(again.files.empty());
}

TEST_F(CheckPool, AHungFileStaysPendingAndIsConfirmedOnResumption) {
  ReadyNotices notices;
  HungFile hung(root / "sleeping.mp3");
  const std::vector<fs::path> candidates{hung.path(), temp.write("music/awake.mp3")};
  ScanReport report;
  report.root = root.string();
  const auto started = std::chrono::steady_clock::now();
  report.pending_paths = run_check_batch(root, candidates, gate, report, {});
  const auto waited = std::chrono::steady_clock::now() - started;
  // The batch spends at least a second of real time on the hung file, although the gate runs on a
  // manual clock.
  EXPECT_GE(waited, 1s);
  EXPECT_LT(waited, 5s);
  EXPECT_EQ(report.pending_paths, std::vector<fs::path>{hung.path()});
  ASSERT_EQ(report.files.size(), 1u);
  EXPECT_TRUE(notices.roots().empty());

  hung.release();
  // Wait for the notice before resuming, because until then the released check may still be
  // running.
  ASSERT_TRUE(notices.wait_for(1));
  EXPECT_EQ(notices.roots(), std::vector<std::string>{root.string()});

  report.pending_checks = 1;
  resume_music_checks(root, report, gate, nullptr, std::chrono::steady_clock::now());
  EXPECT_TRUE(report.pending_paths.empty());
  EXPECT_EQ(report.pending_checks, 0u);
  EXPECT_TRUE(report.waiting_paths.empty());
  ASSERT_EQ(report.files.size(), 2u);
  EXPECT_EQ(report.files[1].relative_path, "sleeping.mp3");
  EXPECT_EQ(notices.roots().size(), 1u);
}

// Windows rules ignore case and slash direction, so sub/a.mp3 under D:\Music removes
// D:\Music\Sub\A.mp3, while the same tail on E: stays. Under POSIX rules case counts and a
// backslash belongs to the name, so AC\DC.mp3 leaves AC/DC.mp3 alone.
TEST(RemovePendingPath, ComparesByThePathRules) {
  struct Case {
    PathRules rules;
    const char* folder;
    std::vector<const char*> pending;
    const char* relative;
    std::vector<const char*> kept;
  };
  const std::vector<Case> cases{
      {PathRules::Windows,
       "D:\\Music",
       {"D:\\Music\\Sub\\A.mp3", "D:\\Music\\b.mp3", "E:\\Sub\\A.mp3"},
       "sub/a.mp3",
       {"D:\\Music\\b.mp3", "E:\\Sub\\A.mp3"}},
      {PathRules::Posix, "/music", {"/music/Sub/A.mp3", "/music/sub/a.mp3"}, "sub/a.mp3", {"/music/Sub/A.mp3"}},
      {PathRules::Posix, "/music", {"/music/AC\\DC.mp3", "/music/AC/DC.mp3"}, "AC\\DC.mp3", {"/music/AC/DC.mp3"}},
  };
  for (const Case& c : cases) {
    std::vector<fs::path> pending(c.pending.begin(), c.pending.end());
    remove_pending_path(pending, c.folder, c.relative, c.rules);
    EXPECT_EQ(pending, std::vector<fs::path>(c.kept.begin(), c.kept.end())) << c.folder << " " << c.relative;
  }
}

}  // namespace
}  // namespace quarnel
