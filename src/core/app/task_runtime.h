#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarnel {

// The asynchronous runtime: a few worker threads for tasks and a larger pool for
// blocking work (files, dialogs, child processes, waiting on locks). Queued work
// still runs before destruction finishes; the threads are joined.
class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t workers = 4, std::size_t blocking_threads = 16);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> work);

 private:
  class Pool {
   public:
    explicit Pool(std::size_t threads);
    ~Pool();
    void push(std::function<void()> work);

   private:
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
  };

  Pool blocking_;  // declared first so that tasks may still hand work to it while workers drain
  Pool workers_;
};

}  // namespace quarnel
