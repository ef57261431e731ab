#include <windows.h>

#include <thread>

#include "platform/files.h"
#include "platform/processes.h"
#include "process_support.h"

namespace quarnel::platform {

namespace {

void read_all(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, buffer, static_cast<DWORD>(sizeof buffer), &got, nullptr) && got > 0)
    sink.append(buffer, got);
}

class WindowsCapturedProcesses final : public CapturedProcesses {
 public:
  Result<CapturedRun> run(const CapturedCommand& command) override {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nothing =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
    const bool piped = nothing != INVALID_HANDLE_VALUE && CreatePipe(&out_read, &out_write, &inheritable, 0) &&
                       SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0) &&
                       CreatePipe(&err_read, &err_write, &inheritable, 0) &&
                       SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION process{};
    bool started = false;
    if (piped) {
      std::wstring line;
      windows_support::append_quoted(line, command.program.wstring());
      for (const auto& argument : command.arguments)
        windows_support::append_quoted(line, windows_support::widen(argument));
      std::vector<wchar_t> environment = windows_support::environment_block(command.added_environment);
      started = windows_support::create_process(command.program.wstring(), line, std::wstring(), environment.data(),
                                                nothing, out_write, err_write, process);
    }
    const DWORD start_error = GetLastError();
    for (HANDLE handle : {nothing, out_write, err_write})
      if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!started) {
      for (HANDLE handle : {out_read, err_read})
        if (handle) CloseHandle(handle);
      return failure(os_error_text(static_cast<OsErrorCode>(start_error)));
    }
    CapturedRun run;
    // Both pipes are drained at once so that neither fills and stalls the child.
    std::thread errors([&] { read_all(err_read, run.standard_error); });
    read_all(out_read, run.standard_output);
    errors.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exit_code = static_cast<int>(code);
    for (HANDLE handle : {out_read, err_read, process.hProcess, process.hThread}) CloseHandle(handle);
    return run;
  }
};

}  // namespace

std::unique_ptr<CapturedProcesses> system_captured_processes() { return std::make_unique<WindowsCapturedProcesses>(); }

}  // namespace quarnel::platform
