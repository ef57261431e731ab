/*
 * Runs export_write_atomic against real temporary folders and checks what a caller can observe:
 * the returned error text (std::nullopt for success), the content of the target and the names left
 * in its folder. Faults are injected by replacing one member of ExportFileOps; the other members
 * keep their defaults, so the real steps around the broken one still run. The replacements are
 * lambdas that capture locals by reference, so the call has to finish inside the scope that set
 * them up.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "core/exports/export_write.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::read_text;
using testing_support::TempFolder;

// Sorted because directory_iterator promises no order, which lets callers compare with a literal
// list. A temporary file left behind shows up as an extra name.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportWrite, WritesNewFilesAndReplacesOnlyWhenAllowed) {
  TempFolder temp;
  const auto target = temp / "set.xml";
  EXPECT_EQ(export_write_atomic(target, "<one/>", false), std::nullopt);
  EXPECT_EQ(read_text(target), "<one/>");
  // The replace flag is false and the target exists, so the call refuses; the next line proves the
  // old text survived the refusal.
  EXPECT_EQ(export_write_atomic(target, "<two/>", false), "OVERWRITE_NOT_CONFIRMED");
  EXPECT_EQ(read_text(target), "<one/>");
  EXPECT_EQ(export_write_atomic(target, "<two/>", true), std::nullopt);
  EXPECT_EQ(read_text(target), "<two/>");
  // The parent folder can be unusable in two ways, absent or a plain file, and both give the same
  // text.
  EXPECT_EQ(export_write_atomic(temp / "missing" / "set.xml", "x", false), "EXPORT_DIRECTORY_UNAVAILABLE");
  temp.write("plain", "file");
  EXPECT_EQ(export_write_atomic(temp / "plain" / "set.xml", "x", false), "EXPORT_DIRECTORY_UNAVAILABLE");
  EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"plain", "set.xml"}));
}

TEST(ExportWrite, TheTemporaryNameCarriesTheProcessAndTheCounter) {
  const auto first = export_temporary_path("/music/out/set.xml", 7);
  // The temporary file sits in the target's own folder, since a rename is atomic only within one
  // file system.
  EXPECT_EQ(first.parent_path(), "/music/out");
  EXPECT_EQ(first.filename().string(), ".vexmora-export-" + std::to_string(getpid()) + "-7.tmp");
  // The counter is shared by the whole process, so earlier tests may have moved it; the check is
  // relative to the number just taken.
  const auto taken = next_export_number();
  EXPECT_EQ(next_export_number(), taken + 1);
}

TEST(ExportWrite, AFaultAtAnyStepLeavesTheTargetAndNoTemporaryFile) {
  struct Case {
    std::string step;
    bool replace;
    std::function<void(ExportFileOps&)> fault;
    std::string expected;
  };
  // The operations report success as an empty optional, so an error number has to be wrapped
  // before a lambda can return it.
  const auto os_fault = [](int code) { return std::optional<platform::OsErrorCode>(code); };
  const std::vector<Case> cases = {
      {"create", true,
       [&](ExportFileOps& ops) {
         ops.create_new = [&](const std::filesystem::path&, std::string_view) { return os_fault(ENOSPC); };
       },
       platform::os_error_text(ENOSPC)},
      {"write cut short", true,
       [](ExportFileOps& ops) {
         // Writes 11 of the 12 bytes of "the new text" yet reports success, so the fault can
         // surface only when the size on disk is compared with the size asked for.
         ops.create_new = [](const std::filesystem::path& path, std::string_view bytes) {
           return platform::create_new_file_synced(path, bytes.substr(0, bytes.size() - 1));
         };
       },
       "EXPORT_SIZE_MISMATCH"},
      {"measure", true,
       [&](ExportFileOps& ops) {
         ops.measure = [&](const std::filesystem::path&, platform::FileMetadata&) { return os_fault(EIO); };
       },
       platform::os_error_text(EIO)},
      {"replace", true,
       [&](ExportFileOps& ops) {
         // The temporary file is complete by now, so this case shows that a failed move also
         // cleans up.
         ops.replace = [&](const std::filesystem::path&, const std::filesystem::path&) { return os_fault(EACCES); };
       },
       platform::os_error_text(EACCES)},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case keeps leftovers of one fault out of the next name check.
    TempFolder temp;
    const auto target = temp.write("set.xml", "previous");
    ExportFileOps ops;
    c.fault(ops);
    EXPECT_EQ(export_write_atomic(target, "the new text", c.replace, ops), c.expected) << c.step;
    EXPECT_EQ(read_text(target), "previous") << c.step;
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"set.xml"}) << c.step;
  }
}

TEST(ExportWrite, ATargetThatAppearsBeforeTheMoveIsNeverOverwritten) {
  TempFolder temp;
  const auto target = temp / "set.m3u8";
  ExportFileOps ops;
  // Another program creates the file while ours is being flushed.
  ops.create_new = [&](const std::filesystem::path& path, std::string_view bytes) {
    // The real file is written first and its result kept, so the export sees its own step succeed
    // and meets the foreign target afterwards.
    auto error = platform::create_new_file_synced(path, bytes);
    temp.write("set.m3u8", "theirs");
    return error;
  };
  EXPECT_EQ(export_write_atomic(target, "#EXTM3U", false, ops), "OVERWRITE_NOT_CONFIRMED");
  EXPECT_EQ(read_text(target), "theirs");
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"set.m3u8"});

  // Also when it slips in between the check and the move.
  std::filesystem::remove(target);
  ExportFileOps late;
  // The file appears after the check has passed, so the refusal can come only from the rename that
  // will not replace.
  late.move_new = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
    temp.write("set.m3u8", "theirs");
    return platform::rename_no_replace(from, to);
  };
  EXPECT_EQ(export_write_atomic(target, "#EXTM3U", false, late), "OVERWRITE_NOT_CONFIRMED");
  EXPECT_EQ(read_text(target), "theirs");
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"set.m3u8"});
}

TEST(ExportWrite, TheSizeLimitIsCheckedBeforeAnyFileIsMade) {
  TempFolder temp;
  ExportFileOps ops;
  bool created = false;
  // Reports success without writing; the flag alone tells whether the limit was tested before this
  // step.
  ops.create_new = [&](const std::filesystem::path&, std::string_view) {
    created = true;
    return std::optional<platform::OsErrorCode>();
  };
  const std::string too_large(134217728 + 1, 'x');
  EXPECT_EQ(export_write_atomic(temp / "big.txt", too_large, false, ops), "EXPORT_TOO_LARGE");
  EXPECT_FALSE(created);
  // A view on the same buffer, one byte shorter, avoids a second huge string; too_large must stay
  // alive while it is used.
  const std::string_view at_limit(too_large.data(), 134217728);
  EXPECT_EQ(export_write_atomic(temp / "big.txt", at_limit, false), std::nullopt);
  EXPECT_EQ(std::filesystem::file_size(temp / "big.txt"), 134217728u);
}

}  // namespace
}  // namespace quarnel
