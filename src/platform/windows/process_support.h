#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarnel::platform::windows_support {

std::wstring widen(std::string_view text);

// One argument quoted the way the C runtime splits a command line.
void append_quoted(std::wstring& line, const std::wstring& argument);

// Starts a program without a console window; only `inherited` handles reach it.
// `environment` is a CREATE_UNICODE_ENVIRONMENT block or null for the host's.
bool create_process(const std::wstring& program, std::wstring command_line, const std::wstring& folder,
                    wchar_t* environment, HANDLE input, HANDLE output, HANDLE errors, PROCESS_INFORMATION& process);

// The host's environment with the added variables in place of any of the same name,
// as a CREATE_UNICODE_ENVIRONMENT block.
std::vector<wchar_t> environment_block(const std::vector<std::pair<std::string, std::string>>& added);

}  // namespace quarnel::platform::windows_support
