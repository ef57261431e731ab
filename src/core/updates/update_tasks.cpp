#include "core/updates/update_tasks.h"

#include <algorithm>

namespace quarnel {

UpdateTasks::~UpdateTasks() {
  stopping_ = true;
  std::vector<Task> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(tasks_);
  }
  for (Task& task : running) task.thread.join();
}

void UpdateTasks::start(std::function<void(const std::atomic<bool>& stopping)> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  // Finished threads are joined here, so they do not pile up over a long session.
  std::erase_if(tasks_, [](Task& task) {
    if (!task.done->load()) return false;
    task.thread.join();
    return true;
  });
  tasks_.push_back({std::thread([this, work = std::move(work), done] {
                      work(stopping_);
                      *done = true;
                    }),
                    done});
}

}  // namespace quarnel
