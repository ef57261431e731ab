/*
 * Helpers for starting child processes: UTF-8 to UTF-16 conversion, command line quoting, the
 * start itself and the environment block. A caller builds the line with one append_quoted call per
 * argument, then hands it to create_process. On success the caller owns both handles in `process`
 * and must close them; on failure GetLastError tells why.
 */
#include "process_support.h"

#include <cwctype>

namespace quarnel::platform::windows_support {

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  // The first call only measures and the second fills the string. Empty text returned earlier
  // because the call rejects a length of 0.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  line += L'"';
  // Backslashes are held back until the next character shows whether they need doubling. Before a
  // quote, n become 2n + 1, so a\"b is written as "a\\\"b"; before other characters they stay as
  // they are.
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

bool create_process(const std::wstring& program, std::wstring command_line, const std::wstring& folder,
                    wchar_t* environment, HANDLE input, HANDLE output, HANDLE errors, PROCESS_INFORMATION& process) {
  // The attribute list keeps a pointer to this array, so it must outlive the CreateProcessW call.
  // The handles themselves must already be inheritable.
  HANDLE inherited[3] = {input, output, errors};
  SIZE_T size = 0;
  // This call is expected to fail; it only stores the number of bytes the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
  const bool listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                sizeof inherited, nullptr, nullptr);
  bool created = false;
  if (listed) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = attributes;
    // CreateProcessW may write into the command line, which is why it is taken by value.
    // Inheritance must be TRUE for the handle list to apply.
    created = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, environment,
                             folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process);
  }
  // Kept across the cleanup, which could otherwise replace the error the caller reads.
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  SetLastError(error);
  return created;
}

namespace {

// Compares without regard to case, as Windows treats variable names. The "=" must follow directly:
// "Path" matches "PATH=C:\x" but not "PATHEXT=.EXE".
bool same_name(const std::wstring& entry, const std::wstring& name) {
  if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::towupper(entry[i]) != std::towupper(name[i])) return false;
  return true;
}

}  // namespace

// The host's environment with the added variables in place of any of the same name.
std::vector<wchar_t> environment_block(const std::vector<std::pair<std::string, std::string>>& added) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // The block is a run of null-terminated strings ended by an empty one.
    for (const wchar_t* at = block; *at; at += wcslen(at) + 1) {
      std::wstring entry(at);
      bool replaced = false;
      for (const auto& [name, value] : added) replaced = replaced || same_name(entry, widen(name));
      if (!replaced) entries.push_back(std::move(entry));
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : added) entries.push_back(widen(name) + L"=" + widen(value));
  std::vector<wchar_t> out;
  for (const auto& entry : entries) {
    out.insert(out.end(), entry.begin(), entry.end());
    out.push_back(L'\0');
  }
  out.push_back(L'\0');
  return out;
}

}  // namespace quarnel::platform::windows_support
