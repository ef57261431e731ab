#pragma once

#include <mutex>

namespace quarnel {

// Prepared music folders and chosen rekordbox XML files waiting for their
// confirmation, by token. Starts with nothing pending.
class PendingSources {
 public:
  std::mutex mutex;
};

}  // namespace quarnel
