#pragma once

#include <string>

namespace quarnel {

// The running processes as comma-separated lines, `"name","pid"` first.
struct ProcessListing {
  enum class Outcome { Listed, CannotStart, Failed };
  Outcome outcome = Outcome::Listed;
  std::string output;  // raw bytes of the lister
  std::string error;   // for CannotStart
};

class ProcessLister {
 public:
  virtual ~ProcessLister() = default;
  virtual ProcessListing list() = 0;
};

}  // namespace quarnel
