#include <windows.h>

#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/processes.h"
#include "process_support.h"

namespace quarnel::platform {
namespace {

using windows_support::widen;

class WindowsChild final : public ChildProcess {
 public:
  WindowsChild(PROCESS_INFORMATION process, HANDLE input) : process_(process), input_(input) {
    CloseHandle(process_.hThread);
  }
  ~WindowsChild() override {
    if (input_) CloseHandle(input_);
    CloseHandle(process_.hProcess);
  }

  std::uint32_t pid() const override { return process_.dwProcessId; }

  ChildState state(std::string& error) override {
    switch (WaitForSingleObject(process_.hProcess, 0)) {
      case WAIT_TIMEOUT: return ChildState::Running;
      case WAIT_OBJECT_0: return ChildState::Exited;
      default: error = os_error_text(static_cast<OsErrorCode>(GetLastError())); return ChildState::Unknown;
    }
  }

  bool has_input() const override { return input_ != nullptr; }

  void write_input_and_close(std::string_view bytes) override {
    if (!input_) return;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      DWORD written = 0;
      if (!::WriteFile(input_, bytes.data() + sent, static_cast<DWORD>(bytes.size() - sent), &written, nullptr) ||
          written == 0)
        break;
      sent += written;
    }
    CloseHandle(input_);
    input_ = nullptr;
  }

 private:
  PROCESS_INFORMATION process_;
  HANDLE input_;
};

HANDLE open_log(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file =
      CreateFileW(path.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  &inheritable, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

class WindowsChildProcesses final : public ChildProcesses {
 public:
  std::unique_ptr<ChildProcess> spawn(const ChildCommand& command, std::string& error) override {
    HANDLE output = open_log(command.output_log);
    HANDLE errors = output ? open_log(command.output_log) : nullptr;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr, host_input = nullptr;
    const bool piped = errors && CreatePipe(&child_input, &host_input, &inheritable, 0) &&
                       SetHandleInformation(host_input, HANDLE_FLAG_INHERIT, 0);
    std::unique_ptr<ChildProcess> child;
    if (piped) {
      std::wstring line;
      windows_support::append_quoted(line, command.program.wstring());
      for (const auto& argument : command.arguments) windows_support::append_quoted(line, widen(argument));
      std::vector<wchar_t> environment = windows_support::environment_block(command.added_environment);
      PROCESS_INFORMATION process{};
      if (windows_support::create_process(command.program.wstring(), line, command.working_folder.wstring(),
                                          environment.data(), child_input, output, errors, process)) {
        child = std::make_unique<WindowsChild>(process, host_input);
        host_input = nullptr;
      }
    }
    if (!child) error = os_error_text(static_cast<OsErrorCode>(GetLastError()));
    for (HANDLE handle : {output, errors, child_input, host_input})
      if (handle) CloseHandle(handle);
    return child;
  }
};

}  // namespace

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

std::unique_ptr<ChildProcesses> system_child_processes() { return std::make_unique<WindowsChildProcesses>(); }

}  // namespace quarnel::platform
