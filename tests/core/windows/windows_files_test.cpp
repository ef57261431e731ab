/*
 * Runs the file layer against a real Windows file system: path keys, links and junctions,
 * canonical paths, sharing violations, settings replacement, folder identity, error texts and the
 * thread's error mode. The fixture gives each test its own clock, gate and temporary folder, and
 * the tests compare what the platform functions report directly with what comes back through the
 * gate. Functions that return an optional error report success by returning nothing, so
 * ASSERT_FALSE on such a call means that it worked. What the system cannot provide, such as links,
 * is skipped with a reason.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/file_access/gated_operations.h"
#include "core/file_access/settings_files.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "support/os_fixtures.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::ManualClock;
using testing_support::read_text;
using testing_support::TempFolder;

// A junction (mount-point reparse point) at `link` naming the folder `target`.
std::optional<std::string> make_junction(const std::filesystem::path& target, const std::filesystem::path& link) {
  // A reparse point is set on a folder that already exists, so the empty folder comes first. It
  // stays behind when a later step fails.
  if (!CreateDirectoryW(link.c_str(), nullptr)) return "cannot create the junction's folder";
  // Opening a folder needs the backup flag, and the reparse flag makes the handle refer to the
  // link itself instead of its target.
  HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return "cannot open the junction's folder";
  const std::wstring substitute = L"\\??\\" + std::filesystem::absolute(target).wstring();
  const auto name_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  // Tag, data length, reserved; substitute offset and length, print offset and length; the names.
  std::vector<char> buffer(16 + name_bytes + 2 * sizeof(wchar_t), 0);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  // The data length leaves out the first 8 bytes, and name lengths leave out their terminators. A
  // name of 20 characters takes 40 bytes, so the buffer has 60, the data length is 52 and the
  // empty print name starts at offset 42, behind the first terminator.
  const WORD header[6] = {
      static_cast<WORD>(buffer.size() - 8), 0, 0, name_bytes, static_cast<WORD>(name_bytes + sizeof(wchar_t)), 0};
  std::memcpy(buffer.data(), &tag, sizeof tag);
  std::memcpy(buffer.data() + 4, header, sizeof header);
  std::memcpy(buffer.data() + 16, substitute.data(), name_bytes);
  DWORD returned = 0;
  const BOOL made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    nullptr, 0, &returned, nullptr);
  // Closed before the result is looked at, so that both outcomes release the folder.
  CloseHandle(folder);
  if (!made) return "this system sets no reparse points (Wine answers ERROR_NOT_SUPPORTED)";
  return std::nullopt;
}

// A letter that names no drive on this machine.
std::optional<char> unused_drive_letter() {
  const DWORD drives = GetLogicalDrives();
  // Bit 0 of the mask stands for A, so Q is bit 16. With Q to Y all taken there is no answer, and
  // the caller has to do without the drive.
  for (char letter = 'Q'; letter <= 'Y'; ++letter)
    if (!(drives & (1u << (letter - 'A')))) return letter;
  return std::nullopt;
}

// The clock is declared before the gate because members are built in declaration order and the
// gate's constructor takes the clock. GoogleTest builds a new fixture for each test, so failures
// recorded by one gate never count in another test.
class WindowsFiles : public testing::Test {
 protected:
  ManualClock clock;
  FileGate gate{clock};
  TempFolder temp;
};

TEST_F(WindowsFiles, TheWholeCoreRunsUnderTheWindowsPathRules) {
  EXPECT_EQ(platform::native_path_rules(), PathRules::Windows);
  EXPECT_EQ(path_key("D:\\Music\\House\\"), "d:/music/house");
  // Unlike path_key, the gate's key keeps a trailing separator, turned into a slash.
  EXPECT_EQ(file_gate_key("D:\\Music\\A.MP3\\"), "d:/music/a.mp3/");
  EXPECT_EQ(path_to_string(std::filesystem::path(L"\\\\?\\UNC\\nas\\Music")), "\\\\nas\\Music");
  EXPECT_TRUE(is_system_directory_path("E:\\$RECYCLE.BIN\\x.mp3"));
  EXPECT_TRUE(lies_at_or_below("d:/Music\\House\\a.mp3", "D:\\Music"));
}

TEST_F(WindowsFiles, LinksAndJunctionsAreNameSurrogates) {
  const auto target = temp.folder("target");
  struct Made {
    const char* what;
    std::filesystem::path link;
    std::optional<std::string> missing;
  };
  std::vector<Made> links = {
      {"symbolic link", temp / "symlink", testing_support::make_symlink(target, temp / "symlink", true)},
      {"junction", temp / "junction", make_junction(target, temp / "junction")},
  };
  std::string skipped;
  for (const auto& made : links) {
    // One kind of link may be missing while the other works, so the reason is collected and the
    // loop goes on. The skip is reported only after the available kinds were checked.
    if (made.missing) {
      skipped += std::string(made.what) + ": " + *made.missing + "; ";
      continue;
    }
    platform::FileMetadata metadata;
    // With false the link itself is described, with true the folder behind it. That is why the
    // surrogate flag is set first and gone after the second call.
    ASSERT_FALSE(platform::file_metadata(made.link, false, metadata)) << made.what;
    EXPECT_TRUE(metadata.is_name_surrogate) << made.what;
    ASSERT_FALSE(platform::file_metadata(made.link, true, metadata)) << made.what;
    EXPECT_FALSE(metadata.is_name_surrogate) << made.what;
    EXPECT_TRUE(metadata.is_directory) << made.what;
    const auto entry = std::filesystem::directory_entry(made.link);
    auto type = gated_entry_type(gate, entry);
    ASSERT_TRUE(type.ok()) << made.what;
    EXPECT_TRUE(type->is_name_surrogate) << made.what;
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST_F(WindowsFiles, PlainFoldersAndFilesAreNoNameSurrogates) {
  const auto folder = temp.folder("plain");
  const auto file = temp.write("plain/a.mp3", "abc");
  for (const auto& [path, is_directory] : {std::pair{folder, true}, std::pair{file, false}}) {
    platform::FileMetadata metadata;
    ASSERT_FALSE(platform::file_metadata(path, false, metadata));
    EXPECT_FALSE(metadata.is_name_surrogate);
    EXPECT_EQ(metadata.is_directory, is_directory);
  }
  platform::FileMetadata metadata;
  ASSERT_FALSE(platform::file_metadata(file, true, metadata));
  EXPECT_EQ(metadata.size, 3u);
  // Written a moment ago: the time is that of the clock, not of 1601.
  const auto now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Ten minutes of tolerance is ample for a slow machine, yet a time left in another epoch or unit
  // would miss by far more.
  EXPECT_LT(std::llabs(metadata.modified_ms - now_ms), 600'000);
}

TEST_F(WindowsFiles, CanonicalPathsAreVerbatimAndShowWithoutTheirPrefix) {
  const auto folder = temp.folder("Crates");
  std::filesystem::path canonical;
  // The detour through the parent and the trailing slash must both vanish, or the keys compared
  // below would differ.
  ASSERT_FALSE(platform::canonical_path(temp / "Crates/../Crates/", canonical));
  EXPECT_EQ(canonical.wstring().rfind(L"\\\\?\\", 0), 0u) << canonical;
  EXPECT_EQ(path_key(path_to_string(canonical)), path_key(path_to_string(folder)));
  EXPECT_EQ(path_to_string(canonical).rfind("\\\\?\\", 0), std::string::npos);

  auto gated = gated_canonical(gate, folder, gate_op::canonicalize_directory, false);
  ASSERT_TRUE(gated.ok());
  EXPECT_EQ(*gated, canonical);
}

TEST_F(WindowsFiles, AFileHeldWithoutSharingIsASharingViolation) {
  const auto file = temp.write("held.mp3", "ID3");
  const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Both calls must run while the handle is open. Its share mode of 0 refuses other opens that ask
  // for read, write or delete access.
  auto opened = gated_open_metadata(gate, file, gate_op::open_audio);
  // Metadata alone is read with attribute access, which sharing modes do not stop.
  auto metadata = gated_metadata(gate, file, gate_op::metadata, false);
  // Closed ahead of the assertions, since a failing ASSERT leaves the test at once and would keep
  // the file locked while the temporary folder is cleaned up.
  CloseHandle(held);

  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().raw_os_error, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(opened.error().kind, "Uncategorized");
  EXPECT_TRUE(opened.error().text.ends_with(" (os error 32)")) << opened.error().text;
  EXPECT_TRUE(metadata.ok());
  EXPECT_TRUE(gated_open_metadata(gate, file, gate_op::audio_open).ok());
}

TEST_F(WindowsFiles, SettingsAreReplacedWithWriteThroughOverTheExistingFile) {
  const auto target = temp / "selected_music_folder.json";
  ASSERT_FALSE(write_json_with_backup(target, R"({"schema":1,"root":"D:\\Old"})"));
  // The second write has something to back up: the old root moves to the .previous file, the new
  // one takes its place and no .tmp file remains.
  const auto error = write_json_with_backup(target, R"({"schema":1,"root":"D:\\New"})");
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(read_text(target), R"({"schema":1,"root":"D:\\New"})");
  EXPECT_EQ(read_text(temp / "selected_music_folder.json.previous"), R"({"schema":1,"root":"D:\\Old"})");
  EXPECT_FALSE(std::filesystem::exists(temp / "selected_music_folder.json.tmp"));
}

TEST_F(WindowsFiles, ASettingHeldOpenForAMomentIsReplacedOnceItIsClosed) {
  const auto target = temp / "selected_music_folder.json";
  ASSERT_FALSE(write_json_with_backup(target, "old"));
  // Another reader of the file, as the host's own status reads or a virus scanner are.
  const HANDLE reader =
      CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The write below starts while this handle is still open and has to succeed all the same, so it
  // must outlast a reader that goes away after about 100 ms.
  std::thread closer([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reader's own work
    CloseHandle(reader);
  });
  const auto error = write_json_with_backup(target, "new");
  // Joined before the assertion, because leaving the test with a joinable std::thread would
  // terminate the program.
  closer.join();
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(read_text(target), "new");
}

TEST_F(WindowsFiles, NoReplacePrimitivesRefuseAnExistingFile) {
  const auto existing = temp.write("kept.json", "old");
  const auto incoming = temp.write("incoming.json", "new");
  // Here a returned value is the error. A refusal must change neither side: the existing file
  // keeps its text and the incoming one stays under its own name.
  const auto renamed = platform::rename_no_replace(incoming, existing);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(platform::os_error_kind(*renamed), "AlreadyExists");
  const auto created = platform::create_new_file_synced(existing, "newer");
  ASSERT_TRUE(created);
  EXPECT_EQ(platform::os_error_kind(*created), "AlreadyExists");
  EXPECT_EQ(read_text(existing), "old");
  EXPECT_EQ(read_text(incoming), "new");
}

TEST_F(WindowsFiles, FolderIdentityFollowsTheFolderNotItsName) {
  const auto first = temp.folder("Crate");
  auto before = gated_folder_identity(gate, first);
  ASSERT_TRUE(before.ok());
  std::filesystem::rename(first, temp / "Crate renamed");
  auto renamed = gated_folder_identity(gate, temp / "Crate renamed");
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(*renamed, *before);

  // A new folder under the old name, made while the old one still exists, is another object.
  const auto second = temp.folder("Crate new");
  // Removed only after the second folder exists. Once freed, a file system identifier can be given
  // out again, and the two identities might then be equal by chance.
  std::filesystem::remove(temp / "Crate renamed");
  std::filesystem::rename(second, first);
  auto recreated = gated_folder_identity(gate, first);
  ASSERT_TRUE(recreated.ok());
  EXPECT_NE(*recreated, *before);
  EXPECT_EQ(std::count(recreated->begin(), recreated->end(), ':'), 2);
}

TEST_F(WindowsFiles, ErrorTextsComeFromTheSystemWithTheirCode) {
  for (const int code :
       {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_INVALID_NAME, ERROR_ALREADY_EXISTS}) {
    const std::string text = platform::os_error_text(code);
    const std::string suffix = " (os error " + std::to_string(code) + ")";
    ASSERT_TRUE(text.ends_with(suffix)) << text;
    // The assertion above guarantees the suffix, so the subtraction cannot wrap. For code 2 the
    // suffix is 13 characters long. System messages usually end in a line break, which must be
    // gone before the code is appended.
    const std::string message = text.substr(0, text.size() - suffix.size());
    EXPECT_FALSE(message.empty()) << code;
    EXPECT_NE(message, "Unknown error") << code;
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(message.back()))) << text;
  }
}

struct BadPathCase {
  const char* name;
  std::filesystem::path path;
  // More than one kind is listed where the answer may differ between systems; any one of them
  // passes.
  std::vector<std::string> kinds;  // what Windows may answer for it
};

TEST_F(WindowsFiles, BadPathsGetTheGateFailureRecordNeverACrash) {
  std::vector<BadPathCase> cases = {
      {"refused characters", temp / "a<b|c.mp3", {"InvalidFilename"}},
      {"longer than MAX_PATH", temp / std::string(300, 'x'), {"InvalidFilename", "NotFound"}},
      {"lone surrogate",
       temp.path() / (std::wstring(L"a") + wchar_t(0xD800) + L".mp3"),
       {"NotFound", "InvalidFilename"}},
      {"climbing", temp / "missing/../../nowhere/a.mp3", {"NotFound"}},
  };
  // This case joins only when a free letter exists, which is why the final count uses the size of
  // the list and not a fixed number.
  if (const auto letter = unused_drive_letter())
    cases.push_back(
        {"drive that is not there", std::filesystem::path(std::string(1, *letter) + ":\\Music\\a.mp3"), {"NotFound"}});
  for (const auto& c : cases) {
    auto metadata = gated_metadata(gate, c.path, gate_op::metadata, false);
    ASSERT_FALSE(metadata.ok()) << c.name;
    const auto& failure = metadata.error();
    EXPECT_TRUE(failure.raw_os_error) << c.name;
    EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), failure.kind), c.kinds.end()) << c.name << ": " << failure.kind;
    EXPECT_TRUE(failure.text.ends_with(" (os error " + std::to_string(failure.raw_os_error.value_or(0)) + ")"))
        << c.name << ": " << failure.text;
    // A second failure for the same path. The count at the end is one per path, not one per
    // failure, so five cases with ten failed calls give 5.
    auto canonical = gated_canonical(gate, c.path, gate_op::canonicalize, false);
    EXPECT_FALSE(canonical.ok()) << c.name;
  }
  // Every failure has its record, under the path's display text.
  EXPECT_EQ(gate.snapshot().error_paths, cases.size());
}

TEST(QuietCriticalErrorsTest, SwitchesTheDialogsOffWhileItLivesAndRestoresTheFormerMode) {
  // Starting from a mode other than 0 tells restoring the former mode apart from merely clearing
  // it.
  ASSERT_TRUE(SetThreadErrorMode(SEM_NOOPENFILEERRORBOX, nullptr));
  {
    const platform::QuietCriticalErrors quiet;
    ASSERT_FALSE(quiet.failure());
    // The guard adds its flag to the mode in force and does not replace it.
    EXPECT_EQ(GetThreadErrorMode(), static_cast<DWORD>(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS));
    EXPECT_EQ(quiet.previous_mode(), static_cast<unsigned>(SEM_NOOPENFILEERRORBOX));
  }
  EXPECT_EQ(GetThreadErrorMode(), static_cast<DWORD>(SEM_NOOPENFILEERRORBOX));

  // Every gated access runs with it.
  ManualClock clock;
  FileGate gate{clock};
  TempFolder temp;
  DWORD inside = 0;
  auto outcome = gate.run(temp.path(), gate_op::metadata, false, [&]() -> FileResult<int> {
    // The mode belongs to the thread, so it is read inside the callback, where the access itself
    // would happen.
    inside = GetThreadErrorMode();
    return 1;
  });
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(inside & SEM_FAILCRITICALERRORS);
  EXPECT_EQ(GetThreadErrorMode(), static_cast<DWORD>(SEM_NOOPENFILEERRORBOX));
  // Clears the mode that this test set, so that later tests on the same thread do not inherit it.
  SetThreadErrorMode(0, nullptr);
}

}  // namespace
}  // namespace quarnel
