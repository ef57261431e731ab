#pragma once

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/dispatch/answer.h"

namespace quarnel {

struct ApplicationConfiguration;
class Opener;
class WindowManager;

// The framework's own operations that the page script interface offers (version,
// events, full screen, close). The caller has checked the window's grant.
class FrameworkOperations {
 public:
  // An operation's argument object, or the error text that answers the call.
  struct Arguments {
    nlohmann::json value;
    std::optional<std::string> error;
    const nlohmann::json* find(std::string_view key) const;
  };

  FrameworkOperations(const ApplicationConfiguration& config, WindowManager& windows, Opener& opener);

  Answer run(const QString& windowLabel, const std::string& operation, const QString& argsJson);

  // A link click that the page script sends to the system (http, https, mailto, tel only).
  void openOutsideLink(const QString& url);

 private:
  Answer runEventOperation(const QString& windowLabel, const std::string& operation, const Arguments& args);
  Answer runWindowOperation(const QString& windowLabel, const std::string& operation, const Arguments& args);

  const ApplicationConfiguration& config_;
  WindowManager& windows_;
  Opener& opener_;
  std::uint64_t nextListener_ = 1;
};

}  // namespace quarnel
