/*
 * Attempts only symbolic links on Windows; the other two functions create nothing and always
 * answer with the reason.
 */
#include <windows.h>

#include "support/os_fixtures.h"

namespace quarnel::testing_support {

std::optional<std::string> make_symlink(const std::filesystem::path& target, const std::filesystem::path& link,
                                        bool to_directory) {
  // Windows keeps file links and directory links apart, so the kind is fixed here at creation.
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (to_directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  // Wine answers success and makes nothing: the link must be there afterwards.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) ||
      GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
    return "this system makes no symbolic links for the test (Wine does not; Windows needs developer mode or admin)";
  // A link whose target is missing gets here too, since GetFileAttributesW looks at the link
  // itself.
  return std::nullopt;
}

std::optional<std::string> make_fifo(const std::filesystem::path&) { return "Windows has no named pipes in folders"; }

std::optional<std::string> lock_folder(const std::filesystem::path&, bool) {
  return "folder permissions are access-control lists on Windows, not mode bits";
}

}  // namespace quarnel::testing_support
