#pragma once

namespace quarnel::platform {

// While alive, the calling thread's file-system failures on an absent medium are
// answered as errors instead of a system dialog; the former mode comes back at the
// end. Nothing to do where the system shows no such dialog.
class QuietMediaErrors {
 public:
  QuietMediaErrors();
  ~QuietMediaErrors();
  QuietMediaErrors(const QuietMediaErrors&) = delete;
  QuietMediaErrors& operator=(const QuietMediaErrors&) = delete;

 private:
  unsigned long former_mode_ = 0;
  bool changed_ = false;
};

}  // namespace quarnel::platform
