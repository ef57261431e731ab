#include <dirent.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/processes.h"

namespace quarnel::platform {
namespace {

// argv[0]'s base name: `comm` would stop at 15 characters.
std::string process_name(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/cmdline", std::ios::binary);
  std::string first;
  std::getline(file, first, '\0');
  const auto cut = first.find_last_of("/\\");
  return cut == std::string::npos ? first : first.substr(cut + 1);
}

class ProcLister final : public ProcessLister {
 public:
  ProcessListing list() override {
    ProcessListing listing;
    DIR* folder = ::opendir("/proc");
    if (!folder) {
      listing.outcome = ProcessListing::Outcome::Failed;
      return listing;
    }
    while (const dirent* entry = ::readdir(folder)) {
      const std::string pid = entry->d_name;
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string name = process_name(pid);
      if (name.empty()) continue;  // kernel threads and processes that ended meanwhile
      listing.output += "\"" + name + "\",\"" + pid + "\"\n";
    }
    ::closedir(folder);
    return listing;
  }
};

}  // namespace

std::unique_ptr<ProcessLister> system_process_lister() { return std::make_unique<ProcLister>(); }

}  // namespace quarnel::platform
