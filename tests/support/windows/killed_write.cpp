/*
 * Shows what a write of the saved folder leaves on disk when its process dies partway.
 * write_and_die_after starts this same program with three environment variables set and waits for
 * it. In that child a static initializer finds the variables, starts the write and terminates the
 * process right after the wanted step. The exit code tells the parent whether that happened.
 */
#include "support/killed_write.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <optional>
#include <string>

#include "core/records/stored_records.h"

namespace quarnel::testing_support {

namespace {

// The child is this test program again, started with these variables set: it
// writes the setting and ends itself right after the step, before any test runs.
constexpr const wchar_t* kStepVariable = L"QUARNEL_KILLED_WRITE_STEP";
constexpr const wchar_t* kFolderVariable = L"QUARNEL_KILLED_WRITE_FOLDER";  // the setting's JSON text
constexpr const wchar_t* kAppDataVariable = L"QUARNEL_KILLED_WRITE_APP_DATA";
// Differs from 0 (write finished without meeting the step) and 1 (folder text not readable).
constexpr UINT kKilledExitCode = 9;

std::optional<std::wstring> variable(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD length = GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
  // When the buffer is too small the call returns the size needed, so 4096 or more means no usable
  // value. Unset and empty both give 0.
  if (length == 0 || length >= std::size(value)) return std::nullopt;
  return std::wstring(value, length);
}

std::wstring wide(const std::string& text) {
  // A path built from a plain std::string would be read in the system code page, not as UTF-8.
  return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

std::string utf8(const std::wstring& text) {
  const auto bytes = std::filesystem::path(text).u8string();
  return std::string(bytes.begin(), bytes.end());
}

bool run_killed_write_if_asked() {
  const auto step = variable(kStepVariable);
  const auto folder_text = variable(kFolderVariable);
  const auto app_data = variable(kAppDataVariable);
  if (!step || !folder_text || !app_data) return false;
  const auto folder = read_saved_folder(utf8(*folder_text));
  if (!folder) ExitProcess(1);
  // TerminateProcess runs no destructors and flushes no stream buffers, so the files stay as the
  // step left them.
  write_saved_folder(*app_data, *folder, [wanted = static_cast<WriteStep>(std::stoi(*step))](WriteStep done) {
    if (done == wanted) TerminateProcess(GetCurrentProcess(), kKilledExitCode);
  });
  ExitProcess(0);  // not reached when the step happens
}

// Runs during static initialization, before main; without the variables it is just false.
const bool killed_write_ran = run_killed_write_if_asked();

}  // namespace

void write_and_die_after(const std::filesystem::path& app_data, const SavedFolder& folder, WriteStep step) {
  ASSERT_FALSE(killed_write_ran);
  wchar_t program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  SetEnvironmentVariableW(kStepVariable, std::to_wstring(static_cast<int>(step)).c_str());
  SetEnvironmentVariableW(kFolderVariable, wide(saved_folder_text(folder)).c_str());
  SetEnvironmentVariableW(kAppDataVariable, app_data.c_str());
  // The quotes keep a path with spaces as one argument, and CreateProcessW needs a buffer it may
  // write to.
  std::wstring command_line = L"\"" + std::wstring(program) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started =
      CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
  // The child already has its own copy. Clearing comes before the assertion, which returns early
  // on failure.
  for (const wchar_t* name : {kStepVariable, kFolderVariable, kAppDataVariable}) SetEnvironmentVariableW(name, nullptr);
  ASSERT_TRUE(started);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  ASSERT_EQ(exit_code, kKilledExitCode) << "the write never reached its step";
}

}  // namespace quarnel::testing_support
