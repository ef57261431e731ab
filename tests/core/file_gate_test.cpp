/*
 * Exercises FileGate, which runs accesses one at a time per path, records their failures and
 * answers deferrable accesses from a recorded failure until its deadline passes. The fixture's
 * ManualClock moves only through advance(), so deadlines and recorded times are exact and start at
 * 1'700'000'000'000 ms. Simple cases use the fixture's counted access, where the run count tells a
 * real run from an answer given without one; others send real files through the gated_ helpers.
 * The concurrency tests use real threads and promises to hold an access open while the lock table
 * is inspected.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "core/file_access/gated_operations.h"
#include "support/os_fixtures.h"
#include "support/temp_folder.h"
#include "support/time_scale.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using testing_support::ManualClock;
using testing_support::TempFolder;

// Each test gets its own gate, clock and folder, so records and locks never carry over between
// tests.
class FileGateTest : public ::testing::Test {
 protected:
  // An access that counts its runs and fails with the given error number (0: success).
  FileResult<int> counted(const std::filesystem::path& path, std::string_view operation, bool deferrable, int error) {
    // The count rises inside the access itself, so a refused or deferred answer leaves it
    // unchanged. That is how the tests tell the two apart.
    return gate.run(path, operation, deferrable, [&, error]() -> FileResult<int> {
      ++runs;
      if (error) return failure(FileFailure::os(error));
      return 7;
    });
  }
  // Takes a new snapshot on each call and returns a pointer into it, or null when the path has no
  // record. The next call replaces the report, so an earlier pointer must not be used after it.
  const FileAccessIssue* issue_for(const std::string& path) {
    report = gate.snapshot();
    for (const auto& issue : report.issues)
      if (issue.path == path) return &issue;
    return nullptr;
  }

  ManualClock clock;
  // Built from the clock, which therefore has to be declared above it.
  FileGate gate{clock};
  TempFolder temp;
  int runs = 0;
  // Held by the fixture so that the pointers from issue_for stay valid after it returns.
  FileAccessReport report;
};

TEST_F(FileGateTest, SystemFoldersAreRefusedWithoutRunningOrRecording) {
  // The names cover mixed case, a trailing dot and space, and a folder that is a parent in two
  // paths and the last part in the third.
  for (const char* name : {"$Recycle.Bin/a.mp3", "System Volume Information. /x", "recycler"}) {
    auto outcome = counted(temp / name, gate_op::metadata, true, ENOENT);
    ASSERT_FALSE(outcome.ok());
    // The access would have failed with ENOENT, so this kind and the missing error number show
    // that the gate answered by itself.
    EXPECT_EQ(outcome.error().kind, "PermissionDenied");
    EXPECT_EQ(outcome.error().text, "VEXMORA_SYSTEM_DIRECTORY_EXCLUDED");
    EXPECT_FALSE(outcome.error().raw_os_error);
  }
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(gate.snapshot().error_paths, 0u);
  // A refusal leaves no entry in the lock table either.
  EXPECT_EQ(gate.lock_table_size(), 0u);
}

TEST_F(FileGateTest, FailureIsRecordedAndLaterSuccessMarked) {
  const auto path = temp / "gone.mp3";
  // The file does not exist, so this is a real ENOENT; the false makes the access non-deferrable,
  // which matters for the deadline below.
  auto failed = gated_metadata(gate, path, gate_op::directory_metadata, false);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, "NotFound");
  EXPECT_EQ(failed.error().raw_os_error, ENOENT);
  EXPECT_EQ(failed.error().text, FileFailure::os(ENOENT).text);

  const FileAccessIssue* issue = issue_for(path.string());
  ASSERT_NE(issue, nullptr);
  EXPECT_EQ(issue->operation, "directory-metadata");
  EXPECT_EQ(issue->attempts, 1u);
  EXPECT_EQ(issue->first_attempt_ms, 1'700'000'000'000u);
  EXPECT_FALSE(issue->last_access_succeeded_ms);

  // No deadline after a non-deferrable failure: a deferrable access runs.
  clock.advance(5ms);
  EXPECT_TRUE(counted(path, gate_op::metadata, true, 0).ok());
  EXPECT_EQ(runs, 1);
  issue = issue_for(path.string());
  ASSERT_NE(issue, nullptr);
  // Start time plus the 5 ms advanced. The success is noted on the record, which stays listed:
  // error_paths is still 1.
  EXPECT_EQ(issue->last_access_succeeded_ms, 1'700'000'000'005u);
  EXPECT_EQ(report.error_paths, 1u);
}

TEST_F(FileGateTest, DeferrableFailureIsAnsweredAgainFor300Seconds) {
  const auto path = temp / "offline.mp3";
  // This helper takes no deferrable flag; the answers below show that its failure sets a deadline.
  ASSERT_FALSE(gated_open_metadata(gate, path, gate_op::open_audio).ok());
  // One second short of the 300 s deadline.
  clock.advance(299s);
  for (int i = 0; i < 3; ++i) {
    // Error 0 means the access would succeed if it ran, so a failure here can come only from the
    // record.
    auto deferred = counted(path, gate_op::open_audio, true, 0);
    ASSERT_FALSE(deferred.ok());
    EXPECT_EQ(deferred.error().kind, "NotFound");  // the recorded code gives the same kind
    EXPECT_EQ(deferred.error().text, FileFailure::os(ENOENT).text);
  }
  EXPECT_EQ(runs, 0);
  const FileAccessIssue* issue = issue_for(path.string());
  ASSERT_NE(issue, nullptr);
  // Deferred answers have their own count; the attempts and the time of the last attempt stay
  // those of the one real run.
  EXPECT_EQ(issue->deferred_attempts, 3u);
  EXPECT_EQ(issue->attempts, 1u);
  EXPECT_EQ(issue->last_attempt_ms, 1'700'000'000'000u);

  // A non-deferrable access still runs, and its success ends the deferral.
  EXPECT_TRUE(counted(path, gate_op::audio_path_check, false, 0).ok());
  // The clock still stands at 299 s, so this deferrable access runs because the success cleared
  // the deadline, not because time passed.
  EXPECT_TRUE(counted(path, gate_op::open_audio, true, 0).ok());
  EXPECT_EQ(runs, 2);
}

TEST_F(FileGateTest, DeadlineReachedLetsTheAccessRunAgain) {
  const auto path = temp / "late.mp3";
  ASSERT_FALSE(counted(path, gate_op::canonicalize_file, true, EIO).ok());
  // Exactly the delay: reaching the deadline is enough, it need not be exceeded.
  clock.advance(300s);
  EXPECT_FALSE(counted(path, gate_op::canonicalize_file, true, EIO).ok());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(issue_for(path.string())->attempts, 2u);
}

TEST_F(FileGateTest, ListingEntryFailuresSetNoDeadline) {
  // The failure concerns the folder being listed. Were it to set a deadline, the deferrable read
  // below would be answered from the record and runs would stay 0.
  ASSERT_FALSE(gated_entry_outcome(gate, temp.path(), std::error_code(EIO, std::system_category()), true).ok());
  EXPECT_TRUE(counted(temp.path(), gate_op::read_directory, true, 0).ok());
  EXPECT_EQ(runs, 1);
}

TEST_F(FileGateTest, EndOfFileWithoutCodeIsNotRecorded) {
  // An end of file without a system error number leaves no record, even for a deferrable access.
  // Other failures without a number are recorded, as the next test shows with "Other".
  auto outcome = gate.run(temp / "a", gate_op::artwork_read, true,
                          []() -> FileResult<int> { return failure(FileFailure::program("UnexpectedEof", "eof")); });
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(gate.snapshot().error_paths, 0u);
}

TEST_F(FileGateTest, LatestFailureShowsOverTheFirst) {
  const auto path = temp / "x";
  // The first failure carries a system number; the second, 10 ms later, has none.
  counted(path, gate_op::metadata, false, EACCES);
  clock.advance(10ms);
  auto second = gate.run(path, gate_op::canonicalize, false,
                         []() -> FileResult<int> { return failure(FileFailure::program("Other", "made up")); });
  ASSERT_FALSE(second.ok());
  const FileAccessIssue* issue = issue_for(path.string());
  ASSERT_NE(issue, nullptr);
  EXPECT_EQ(issue->operation, "canonicalize");
  EXPECT_EQ(issue->kind, "Other");
  EXPECT_EQ(issue->message, "made up");
  // The number of the first failure must not linger beside the kind and message of the second.
  // Only the first attempt time and the attempt count reach back to it.
  EXPECT_FALSE(issue->raw_os_error);
  EXPECT_EQ(issue->first_attempt_ms, 1'700'000'000'000u);
  EXPECT_EQ(issue->last_attempt_ms, 1'700'000'000'010u);
  EXPECT_EQ(issue->attempts, 2u);

  // A deferred answer of a record without a code is "Other" with the recorded text.
  gate.run(path, gate_op::metadata, true,
           []() -> FileResult<int> { return failure(FileFailure::program("InvalidData", "bad header")); });
  // The access would succeed, so the answer is rebuilt from the record. Without an error number to
  // derive a kind from, "InvalidData" comes back as "Other" while the text is kept.
  auto deferred = counted(path, gate_op::metadata, true, 0);
  ASSERT_FALSE(deferred.ok());
  EXPECT_EQ(deferred.error().kind, "Other");
  EXPECT_EQ(deferred.error().text, "bad header");
}

TEST_F(FileGateTest, ReportListsTheFirst5000KeysAndCountsTheRest) {
  // An untouched gate still reports the retry delay, so a reader of the report gets it even
  // without issues.
  FileAccessReport empty = gate.snapshot();
  EXPECT_TRUE(empty.issues.empty());
  EXPECT_EQ(empty.error_paths, 0u);
  EXPECT_EQ(empty.omitted_issues, 0u);
  EXPECT_EQ(empty.retry_delay_seconds, 300u);
  EXPECT_FALSE(empty.repair_performed);

  for (int i = 0; i < 5001; ++i) {
    char name[16];
    // i = 0 gives f05000 and i = 5000 gives f00000. The zero padding makes text order equal number
    // order, so the list can be checked by its two ends.
    std::snprintf(name, sizeof name, "f%05d", 5000 - i);  // recorded in reverse key order
    counted(temp / name, gate_op::metadata, false, ENOENT);
  }
  FileAccessReport full = gate.snapshot();
  ASSERT_EQ(full.issues.size(), 5000u);
  EXPECT_EQ(full.error_paths, 5001u);
  // 5001 recorded minus 5000 listed. The one left out is f05000, the highest key, although it was
  // recorded first.
  EXPECT_EQ(full.omitted_issues, 1u);
  EXPECT_EQ(full.issues.front().path, (temp / "f00000").string());
  EXPECT_EQ(full.issues.back().path, (temp / "f04999").string());
}

TEST_F(FileGateTest, ReleaseClearsDeadlinesAtAndBelowTheFolderOnly) {
  const auto music = temp / "music";
  for (const auto& path : {music, music / "a.mp3", temp / "musicbox" / "a.mp3"})
    counted(path, gate_op::open_audio, true, EIO);
  // The folder is passed with a trailing "/" although its record was made without one. "musicbox"
  // begins with the same letters but is a sibling, so its deadline must stay.
  gate.release_deferrals(music.string() + "/");
  // Drops the three runs of the setup, so that the count covers only what happens after the
  // release.
  runs = 0;
  EXPECT_FALSE(counted(music, gate_op::open_audio, true, EIO).ok());
  EXPECT_FALSE(counted(music / "a.mp3", gate_op::open_audio, true, EIO).ok());
  EXPECT_EQ(runs, 2);
  // Would succeed if it ran; the failure and the unchanged count show that it is still deferred.
  EXPECT_FALSE(counted(temp / "musicbox" / "a.mp3", gate_op::open_audio, true, 0).ok());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(issue_for((music / "a.mp3").string())->attempts, 2u);
}

// Whether another thread reached a state within a generous limit.
bool wait_until(const std::function<bool()>& reached) {
  // Real time, not the fixture's clock, because other threads are being waited for. The limit only
  // bounds a hang; a normal run leaves the loop as soon as the condition holds.
  const auto deadline = std::chrono::steady_clock::now() + testing::scaled(std::chrono::seconds(30));
  while (!reached()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// An access that waits until the test lets it go.
struct HeldAccess {
  // A promise can be set once, so one HeldAccess serves a single run.
  std::promise<void> started;
  std::promise<void> release;
  // Taken from release, so it must be declared after it.
  std::shared_future<void> released{release.get_future().share()};

  std::future<FileResult<int>> run(FileGate& gate, std::filesystem::path path) {
    // The task keeps a pointer to this object, which must stay at its address until the access
    // ends. The future of std::async waits for the task when destroyed, so release has to be set
    // before the future goes away.
    return std::async(std::launch::async, [this, &gate, path] {
      return gate.run(path, gate_op::metadata, false, [this]() -> FileResult<int> {
        started.set_value();
        released.wait();
        return 1;
      });
    });
  }
};

TEST_F(FileGateTest, OnePathOneAccessAtATimeDifferentPathsSideBySide) {
  const auto path = temp / "a.mp3";
  HeldAccess first;
  auto first_done = first.run(gate, path);
  // Returns once the first access is running, and so holds the lock of its path.
  first.started.get_future().wait();

  // Another path, and the same folder written with a trailing "/", do not wait.
  EXPECT_TRUE(counted(temp / "b.mp3", gate_op::metadata, false, 0).ok());
  EXPECT_TRUE(counted(temp.path().string() + "/", gate_op::metadata, false, 0).ok());
  EXPECT_TRUE(counted(temp.path(), gate_op::metadata, false, 0).ok());

  std::atomic<bool> second_ran{false};
  auto second = std::async(std::launch::async, [&] {
    return gate.run(path, gate_op::metadata, false, [&]() -> FileResult<int> {
      second_ran = true;
      return 2;
    });
  });
  // One running access plus one queued make two holders. Looking at second_ran before that would
  // prove nothing, as the second thread might not have reached the gate yet.
  ASSERT_TRUE(wait_until([&] { return gate.holders_of(path) == 2; }));
  EXPECT_FALSE(second_ran);
  first.release.set_value();
  EXPECT_EQ(*first_done.get(), 1);
  EXPECT_EQ(*second.get(), 2);
}

TEST_F(FileGateTest, IdleLockEntriesArePrunedPastTheLimit) {
  // 300 accesses in flight at once, then 290 of them finish.
  std::vector<std::unique_ptr<HeldAccess>> held;
  std::vector<std::future<FileResult<int>>> done;
  for (int i = 0; i < 300; ++i) {
    // Allocated one by one because the running tasks point to them; growth of the vector must not
    // move them.
    held.push_back(std::make_unique<HeldAccess>());
    done.push_back(held.back()->run(gate, temp / ("f" + std::to_string(i))));
    // Waiting for each start guarantees that all 300 entries exist together.
    held.back()->started.get_future().wait();
  }
  for (int i = 10; i < 300; ++i) {
    held[i]->release.set_value();
    EXPECT_TRUE(done[i].get().ok());
  }
  // Finishing an access does not shrink the table; the idle entries stay until a later access
  // prunes them.
  EXPECT_EQ(gate.lock_table_size(), 300u);
  counted(temp / "next", gate_op::metadata, false, 0);
  // The 290 idle entries are gone. What remains is the 10 held accesses plus the entry of "next".
  EXPECT_EQ(gate.lock_table_size(), 11u);
  // The last ten must be released too, or their futures would never become ready.
  for (int i = 0; i < 10; ++i) {
    held[i]->release.set_value();
    EXPECT_TRUE(done[i].get().ok());
  }
}

TEST_F(FileGateTest, OneKeyStaysOneAtATimeWhileIdleEntriesArePrunedAndReused) {
  // Threads crowd a few hot keys between many cold ones, so the table keeps passing
  // its limit and idle entries are dropped and reused while hot keys have waiters.
  constexpr int kHotKeys = 3, kColdKeys = 600, kThreads = 8, kCalls = 3000;
  // One counter per key, holding how many accesses are inside that key right now.
  std::vector<std::atomic<int>> inside(kHotKeys + kColdKeys);
  std::atomic<int> overlaps{0}, ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        // Odd calls pick a hot key, even calls a cold one. For thread 2, i = 1 gives (1 + 2) % 3,
        // so k0, and i = 2 gives 3 + (16 + 2) % 600, so k21.
        const int key = i % 2 ? (i + t) % kHotKeys : kHotKeys + (i * kThreads + t) % kColdKeys;
        auto outcome = gate.run(temp / ("k" + std::to_string(key)), gate_op::metadata, false, [&]() -> FileResult<int> {
          // fetch_add returns the value before the increment, so anything but 0 means that another
          // access is inside the same key. The yield below widens the window in which that would
          // show.
          if (inside[key].fetch_add(1) != 0) ++overlaps;
          std::this_thread::yield();
          inside[key].fetch_sub(1);
          ++ran;
          return 1;
        });
        if (!outcome.ok()) ADD_FAILURE() << outcome.error().text;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(ran, kThreads * kCalls);
  // At most eight keys are in use at once, so nearly the whole table is idle and can be pruned;
  // one entry above the limit is accepted.
  EXPECT_LE(gate.lock_table_size(), FileGate::kPruneAbove + 1);
}

TEST_F(FileGateTest, AnAccessThatThrowsBreaksItsPathLockWhileItIsShared) {
  const auto path = temp / "a.mp3";
  std::promise<void> started, release;
  auto thrower = std::async(std::launch::async, [&] {
    return gate.run(path, gate_op::metadata, false, [&]() -> FileResult<int> {
      // Tells the test that the thrower owns the lock, so the second access is certain to be the
      // one that waits.
      started.set_value();
      release.get_future().wait();
      throw std::runtime_error("access failed badly");
    });
  });
  started.get_future().wait();
  auto waiting = std::async(std::launch::async, [&] { return counted(path, gate_op::metadata, false, 0); });
  ASSERT_TRUE(wait_until([&] { return gate.holders_of(path) == 2; }));  // the second access queues on the lock
  // Released only after the waiter has queued. Otherwise nobody would share the lock when it
  // breaks, and the second access could get a fresh one.
  release.set_value();
  // The gate passes the exception on, and the future rethrows it here.
  EXPECT_THROW(thrower.get(), std::runtime_error);
  auto refused = waiting.get();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, "Other");
  // The waiter is given this failure instead of its turn; its own access would have succeeded.
  EXPECT_EQ(refused.error().text, "FILE_PATH_LOCK");
  // Once nobody holds the broken lock, the next access gets a fresh one.
  EXPECT_TRUE(counted(path, gate_op::metadata, false, 0).ok());
}

TEST_F(FileGateTest, ListingsOfAnEmptyFolderAreEmpty) {
  const auto empty = temp.folder("empty");
  for (auto operation : {gate_op::read_directory, gate_op::probe_directory}) {
    auto listing = gated_open_listing(gate, empty, operation);
    ASSERT_TRUE(listing.ok());
    // A default-constructed directory_iterator is the end iterator, so equality means that no
    // entry was found.
    EXPECT_EQ(*listing, std::filesystem::directory_iterator());
  }
}

TEST_F(FileGateTest, LinkLoopsGiveTheirFailure) {
  // The first argument is what the link points to, the second the link itself: loop-a names loop-b
  // before that exists, and the next call closes the circle. A returned text means links cannot be
  // made here, and the test is skipped.
  if (auto missing = testing_support::make_symlink(temp / "loop-b", temp / "loop-a", false)) GTEST_SKIP() << *missing;
  testing_support::make_symlink(temp / "loop-a", temp / "loop-b", false);
  auto loop = gated_canonical(gate, temp / "loop-a", gate_op::canonicalize_directory, false);
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error().kind, "FilesystemLoop");
}

TEST_F(FileGateTest, VanishedFilesAndSpecialFilesGiveTheirFailureWithoutHanging) {
  auto vanished = gated_open_metadata(gate, temp / "vanished.mp3", gate_op::audio_open);
  ASSERT_FALSE(vanished.ok());
  EXPECT_EQ(vanished.error().kind, "NotFound");

  const auto fifo = temp / "pipe.mp3";
  if (auto missing = testing_support::make_fifo(fifo)) GTEST_SKIP() << *missing;
  // Opening a pipe for reading normally blocks until a writer comes, so the call runs on its own
  // thread with a time limit. Only its return is checked, not its outcome.
  auto opened = std::async(std::launch::async, [&] { return gated_open_metadata(gate, fifo, gate_op::open_audio); });
  ASSERT_EQ(opened.wait_for(testing::scaled(5s)), std::future_status::ready);
  auto identity = std::async(std::launch::async, [&] { return gated_folder_identity(gate, fifo); });
  ASSERT_EQ(identity.wait_for(testing::scaled(5s)), std::future_status::ready);
}

TEST_F(FileGateTest, UnreadableFolderIsPermissionDenied) {
  const auto locked = temp.folder("locked");
  // A returned text means the folder could not be made unreadable here, so the expected failure
  // could not occur and the test is skipped.
  if (auto missing = testing_support::lock_folder(locked, false)) GTEST_SKIP() << *missing;
  auto listing = gated_open_listing(gate, locked, gate_op::read_directory);
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(listing.error().kind, "PermissionDenied");
}

TEST_F(FileGateTest, FolderIdentityNamesTheObjectItself) {
  const auto folder = temp.folder("music");
  if (auto missing = testing_support::make_symlink(folder, temp / "link", true)) GTEST_SKIP() << *missing;
  auto direct = gated_folder_identity(gate, folder);
  auto through_link = gated_folder_identity(gate, temp / "link");
  auto other = gated_folder_identity(gate, temp.folder("other"));
  ASSERT_TRUE(direct.ok() && through_link.ok() && other.ok());
  // The identity belongs to the folder a link leads to, so two paths to one folder compare equal.
  EXPECT_EQ(*direct, *through_link);
  EXPECT_NE(*direct, *other);
  // Two separators, so the text has three parts.
  EXPECT_EQ(std::count(direct->begin(), direct->end(), ':'), 2);
}

TEST_F(FileGateTest, ArtworkHandleKeepsItsLastRealFailure) {
  auto file = file_gate_artwork_open(gate, temp.write("a.mp3", "ID3"));
  ASSERT_TRUE(file.ok());
  char buffer[16];
  auto read = file_gate_artwork_read(gate, *file, buffer);
  ASSERT_TRUE(read.ok());
  // Three bytes were there for a buffer of 16: a short read is a success.
  EXPECT_EQ(*read, 3u);
  auto at_end = file_gate_artwork_read(gate, *file, buffer);
  ASSERT_TRUE(at_end.ok());
  EXPECT_EQ(*at_end, 0u);
  // Reaching the end gives 0 bytes and counts as no failure, so nothing is remembered on the
  // handle.
  EXPECT_FALSE(file->last_failure());

  // The position is 3 after the reads, so this asks for -97, before the start of the file.
  auto seek = file_gate_artwork_seek(gate, *file, platform::SeekOrigin::Current, -100);
  ASSERT_FALSE(seek.ok());
  EXPECT_EQ(file->last_failure(), seek.error().text);
  // Windows answers ERROR_NEGATIVE_SEEK, which no kind names.
  EXPECT_EQ(seek.error().kind, platform::native_path_rules() == PathRules::Windows ? "Uncategorized" : "InvalidInput");

  // Seeking is deferrable: the recorded failure now answers for the whole file.
  auto metadata = file_gate_artwork_metadata(gate, *file);
  ASSERT_FALSE(metadata.ok());
  // The clock has not moved since the seek failed, so its deadline still holds and the metadata
  // call gets the same text.
  EXPECT_EQ(metadata.error().text, seek.error().text);
}

}  // namespace
}  // namespace quarnel
