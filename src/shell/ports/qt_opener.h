#pragma once

#include "core/ports/opener.h"

class QUrl;

namespace quarnel {

class MainThread;

// Hands URLs and files to the desktop (default browser, mail program, file manager).
class QtOpener final : public Opener {
 public:
  explicit QtOpener(MainThread& mainThread) : mainThread_(mainThread) {}

  std::optional<std::string> open_url(const std::string& url) override;
  std::optional<std::string> show_in_folder(const std::string& path) override;
  std::optional<std::string> open_folder(const std::string& path) override;

 private:
  std::optional<std::string> open(const QUrl& url, const std::string& what);
  MainThread& mainThread_;
};

}  // namespace quarnel
