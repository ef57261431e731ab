/*
 * Checks that the saved music folder survives a write that dies or fails partway. A write goes
 * through a temporary file, keeps the earlier version under a .previous name and then replaces the
 * target, and the tests stop it between those steps or block the first one. What load_saved_folder
 * returns afterwards decides the result, while two tests also look at the files themselves.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/music_folders/saved_folder.h"
#include "support/killed_write.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::read_text;
using testing_support::TempFolder;

// Folds the three outcomes of loading into one string: a failure, a successful load with nothing
// saved, and a root. The error is tested first because the optional inside can be looked at only
// when loading succeeded.
std::string root_of(const std::filesystem::path& app_data) {
  auto loaded = load_saved_folder(app_data);
  if (!loaded) return "error: " + loaded.error();
  return loaded->has_value() ? (*loaded)->root : "none";
}

// One interrupted write: whether a setting existed before it, the last step it completed, and the
// root that must be read afterwards.
struct CrashCase {
  bool old_file;
  WriteStep step;
  const char* expected_root;
};

class KilledDuringWrite : public testing::TestWithParam<CrashCase> {};

TEST_P(KilledDuringWrite, LeavesTheOldOrTheNewSettingReadable) {
  TempFolder app_data;
  if (GetParam().old_file) {
    // write_saved_folder returns an optional error, so a false value means the write succeeded.
    ASSERT_FALSE(write_saved_folder(app_data.path(), {1, "/old", {}}));
  }
  testing_support::write_and_die_after(app_data.path(), {1, "/new", {"/extra"}}, GetParam().step);
  EXPECT_EQ(root_of(app_data.path()), GetParam().expected_root);
  // The next write is not disturbed by what the dead one left behind.
  ASSERT_FALSE(write_saved_folder(app_data.path(), {1, "/third", {}}));
  EXPECT_EQ(root_of(app_data.path()), "/third");
}

// The new root counts only from Replaced on. With no old file, a finished temporary file still
// reads as "none", so it is never taken for the setting.
INSTANTIATE_TEST_SUITE_P(Steps, KilledDuringWrite,
                         testing::Values(CrashCase{false, WriteStep::TemporaryWritten, "none"},
                                         CrashCase{false, WriteStep::Replaced, "/new"},
                                         CrashCase{true, WriteStep::TemporaryWritten, "/old"},
                                         CrashCase{true, WriteStep::PreviousKept, "/old"},
                                         CrashCase{true, WriteStep::Replaced, "/new"}));

TEST(SettingsFile, WrittenAsIndentedJsonWithThePreviousVersionBeside) {
  TempFolder app_data;
  const auto target = app_data / "selected_music_folder.json";
  // The root holds a backslash and quotes to exercise escaping: the value /m\"x" is stored as
  // "/m\\\"x\"". The empty extra list is left out of the file altogether.
  ASSERT_FALSE(write_saved_folder(app_data.path(), {1, "/m\\\"x\"", {}}));
  EXPECT_EQ(read_text(target), "{\n  \"schema\": 1,\n  \"root\": \"/m\\\\\\\"x\\\"\"\n}");
  EXPECT_FALSE(std::filesystem::exists(app_data / "selected_music_folder.json.previous"));
  EXPECT_FALSE(std::filesystem::exists(app_data / "selected_music_folder.json.tmp"));

  ASSERT_FALSE(write_saved_folder(app_data.path(), {1, "/m", {"/e1", "/e2"}}));
  EXPECT_EQ(read_text(target),
            "{\n  \"schema\": 1,\n  \"root\": \"/m\",\n  \"extra\": [\n    \"/e1\",\n    \"/e2\"\n  ]\n}");
  // The second write must keep the first text byte for byte, escapes included, as the previous
  // version.
  EXPECT_EQ(read_text(app_data / "selected_music_folder.json.previous"),
            "{\n  \"schema\": 1,\n  \"root\": \"/m\\\\\\\"x\\\"\"\n}");
}

TEST(SettingsFile, FailedWriteLeavesTheCurrentFile) {
  TempFolder app_data;
  ASSERT_FALSE(write_saved_folder(app_data.path(), {1, "/m", {}}));
  // A folder in place of the temporary file makes the first step fail.
  std::filesystem::create_directory(app_data / "selected_music_folder.json.tmp");
  auto error = write_saved_folder(app_data.path(), {1, "/other", {}});
  // This has to stop the test on failure, because the error is dereferenced just below.
  ASSERT_TRUE(error);
#ifdef _WIN32
  EXPECT_TRUE(error->ends_with(" (os error 5)")) << *error;  // access denied, in the system's language
#else
  EXPECT_EQ(*error, "Is a directory (os error 21)");
#endif
  // The failure came before the target was touched, so the earlier root is still the one loaded.
  EXPECT_EQ(root_of(app_data.path()), "/m");
}

}  // namespace
}  // namespace quarnel
