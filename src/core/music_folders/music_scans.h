#pragma once

#include <mutex>

namespace quarnel {

// Scan state of the main music folder. `scan_lock` makes folder scans one at a
// time and is held for a whole walk.
class MusicScans {
 public:
  std::mutex scan_lock;
};

// Scan states of the extra music folders, one at a time under `scan_lock`.
class ExtraScans {
 public:
  std::mutex scan_lock;
};

}  // namespace quarnel
