/*
 * Lists the running processes by starting tasklist.exe and collecting its CSV output, unparsed,
 * through a pipe. The order in list() matters: start the child, close the host's own write end,
 * read to the end of the pipe, then wait for the exit code. A failed start and a failed run are
 * told apart by the outcome.
 */
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/processes.h"
#include "process_support.h"

namespace quarnel::platform {
namespace {

std::wstring tasklist_path() {
  wchar_t root[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
  // For a value that does not fit, GetEnvironmentVariableW returns the size it needs, which is at
  // least MAX_PATH, so both that and an unset variable take the fixed folder.
  const std::wstring folder = length > 0 && length < MAX_PATH ? std::wstring(root, length) : L"C:\\Windows";
  return folder + L"\\System32\\tasklist.exe";
}

class TasklistLister final : public ProcessLister {
 public:
  ProcessListing list() override {
    ProcessListing listing;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    HANDLE nothing =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    PROCESS_INFORMATION process{};
    // Both pipe ends are created inheritable; the read end is taken back because only the host
    // reads.
    bool started = nothing != INVALID_HANDLE_VALUE && CreatePipe(&read_end, &write_end, &inheritable, 0) &&
                   SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    if (started) {
      const std::wstring program = tasklist_path();
      std::wstring line;
      for (const wchar_t* argument : {program.c_str(), L"/FO", L"CSV", L"/NH"})
        windows_support::append_quoted(line, argument);
      started = windows_support::create_process(program, line, L"", nullptr, nothing, write_end, write_end, process);
    }
    if (!started) {
      listing.outcome = ProcessListing::Outcome::CannotStart;
      listing.error = os_error_text(static_cast<OsErrorCode>(GetLastError()));
    }
    // While the host holds a write end, the pipe never reports its end and the read loop below
    // would hang after the child exits.
    if (write_end) CloseHandle(write_end);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (started) {
      char buffer[8192];
      DWORD got = 0;
      while (::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) listing.output.append(buffer, got);
      // Waiting comes after reading: a child blocked on a full pipe would never exit.
      WaitForSingleObject(process.hProcess, INFINITE);
      DWORD code = 1;
      if (!GetExitCodeProcess(process.hProcess, &code) || code != 0) listing.outcome = ProcessListing::Outcome::Failed;
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    if (read_end) CloseHandle(read_end);
    return listing;
  }
};

}  // namespace

std::unique_ptr<ProcessLister> system_process_lister() { return std::make_unique<TasklistLister>(); }

}  // namespace quarnel::platform
