#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quarnel {

// Threads of the update commands' own: their network waits hold no runtime
// worker. At the end of the program the running ones are told to stop and joined.
class UpdateTasks {
 public:
  UpdateTasks() = default;
  ~UpdateTasks();
  UpdateTasks(const UpdateTasks&) = delete;
  UpdateTasks& operator=(const UpdateTasks&) = delete;

  void start(std::function<void(const std::atomic<bool>& stopping)> work);

 private:
  struct Task {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Task> tasks_;
  std::atomic<bool> stopping_{false};
};

}  // namespace quarnel
