/*
 * Checks the store that holds a chosen folder or XML file until its token is redeemed. Each test
 * stores a selection, may move the fake clock, and takes it back through a fixture helper that
 * turns the outcome into one string. Folders and XML files sit in separate tables, and a take
 * removes what it returns. The last test takes one token from two real threads.
 */
#include "core/pending_sources/pending_sources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_id.h"
#include "support/host_fakes.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;

class PendingSourcesTest : public ::testing::Test {
 protected:
  // Folds success and refusal into one text, such as "taken /music" or the error code, so that a
  // single comparison covers both.
  std::string take_folder(const std::string& token) {
    auto taken = pending.take_pending_folder(token);
    return taken ? "taken " + taken->root.string() : taken.error();
  }
  std::string take_xml(const std::string& token) {
    auto taken = pending.take_pending_xml(token);
    return taken ? "taken " + taken->path : taken.error();
  }

  // Declared before the store because members are initialised in this order and the store is built
  // from the clock.
  testing::FakeClock clock;
  PendingSources pending{clock};
};

TEST_F(PendingSourcesTest, SuffixesNeverRepeatAndNameTheProcess) {
  const std::string first = unique_suffix();
  const std::string second = unique_suffix();
  EXPECT_NE(first, second);
  EXPECT_EQ(first.substr(0, first.find('-')), std::to_string(platform::current_process_id()));
}

TEST_F(PendingSourcesTest, ASelectionLivesExactlyOneHundredTwentySeconds) {
  struct Case {
    std::chrono::nanoseconds age;
    const char* expected;
  };
  for (const Case& c : {Case{120s, "taken /music"}, Case{120s + 1ns, "SOURCE_SELECTION_EXPIRED"}}) {
    ASSERT_TRUE(pending.store_pending_folder("t", "/music", ScanReport{}));
    // The clock is not reset between cases: the second selection is stored when 120 s have already
    // passed, so its age has to count from its own store.
    clock.advance(c.age);
    EXPECT_EQ(take_folder("t"), c.expected);
    // Taken or refused, the selection is gone.
    EXPECT_EQ(take_folder("t"), "SOURCE_SELECTION_EXPIRED");
  }
}

TEST_F(PendingSourcesTest, OnlyTheNewestSelectionOfEachKindIsKept) {
  ASSERT_TRUE(pending.store_pending_folder("f1", "/one", ScanReport{}));
  ASSERT_TRUE(pending.store_pending_folder("f2", "/two", ScanReport{}));
  ASSERT_TRUE(pending.store_pending_xml("x1", "/c.xml"));
  EXPECT_EQ(take_folder("f1"), "SOURCE_SELECTION_EXPIRED");
  // A token of the other table is unknown there and leaves it untouched.
  EXPECT_EQ(take_xml("f2"), "SOURCE_SELECTION_EXPIRED");
  EXPECT_EQ(take_folder("x1"), "SOURCE_SELECTION_EXPIRED");
  // Still there after two failed takes, so a refused token does not use up another selection.
  EXPECT_EQ(take_folder("f2"), "taken /two");
  EXPECT_EQ(take_xml("x1"), "taken /c.xml");
}

TEST_F(PendingSourcesTest, DropForgetsTheFolderAndAcceptsUnknownTokens) {
  ASSERT_TRUE(pending.store_pending_folder("f", "/music", ScanReport{}));
  EXPECT_TRUE(pending.drop_pending_folder("other"));
  EXPECT_TRUE(pending.drop_pending_folder("f"));
  EXPECT_TRUE(pending.drop_pending_folder("f"));
  EXPECT_EQ(take_folder("f"), "SOURCE_SELECTION_EXPIRED");
}

TEST_F(PendingSourcesTest, OfTwoRacingConfirmationsExactlyOneWins) {
  // Which thread comes first is up to the scheduler, so one round proves little. The entry is
  // stored again because the previous winner removed it.
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(pending.store_pending_xml("t", "/c.xml"));
    std::atomic<int> winners{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < 2; ++i)
      racers.emplace_back([&] {
        if (pending.take_pending_xml("t")) ++winners;
      });
    for (auto& racer : racers) racer.join();
    ASSERT_EQ(winners.load(), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace quarnel
