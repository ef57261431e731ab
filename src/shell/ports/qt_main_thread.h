#pragma once

#include "core/ports/main_thread.h"

namespace quarnel {

// Work for the event-loop thread, carried there through Qt's event queue.
class QtMainThread final : public MainThread {
 public:
  void run_and_wait(const std::function<void()>& work) override;
  void post(std::function<void()> work) override;
};

}  // namespace quarnel
