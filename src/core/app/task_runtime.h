#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarnel {

// The asynchronous runtime: a few worker threads for tasks and a pool for
// blocking work (files, dialogs, child processes, waiting on locks) that grows
// while all its threads are busy, so that blocked work never starves the rest.
// Queued work still runs before destruction finishes; the threads are joined.
class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t workers = 4, std::size_t max_blocking_threads = 256);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  // Tasks hand blocking work here; blocking work itself does not spawn tasks
  // (the workers are joined first at destruction).
  void spawn_blocking(std::function<void()> work);

 private:
  class Pool {
   public:
    Pool(std::size_t initial_threads, std::size_t max_threads);
    ~Pool();
    void push(std::function<void()> work);

   private:
    void run();
    const std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
  };

  Pool blocking_;  // declared first so that tasks may still hand work to it while workers drain
  Pool workers_;
};

}  // namespace quarnel
