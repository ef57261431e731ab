#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "core/dispatch/answer.h"

namespace quarnel {

struct ApplicationConfiguration;
class Opener;
class WindowManager;

// The framework's own operations that the page script interface offers (version,
// events, full screen, close). The caller has checked the window's grant.
class FrameworkOperations {
 public:
  FrameworkOperations(const ApplicationConfiguration& config, WindowManager& windows, Opener& opener);

  Answer run(const QString& windowLabel, const std::string& operation, const QString& argsJson);

  // A link click that the page script sends to the system (http, https, mailto, tel only).
  void openOutsideLink(const QString& url);

 private:
  const ApplicationConfiguration& config_;
  WindowManager& windows_;
  Opener& opener_;
  std::uint64_t nextListener_ = 1;
};

}  // namespace quarnel
