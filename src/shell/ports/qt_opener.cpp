#include "shell/ports/qt_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "core/ports/main_thread.h"

namespace quarnel {

std::optional<std::string> QtOpener::open(const QUrl& url, const std::string& what) {
  bool opened = false;
  mainThread_.run_and_wait([&] {
    opened = QDesktopServices::openUrl(url);
    // Without desktop services (the offscreen platform) try the freedesktop opener itself.
    if (!opened) opened = QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
  });
  if (opened) return std::nullopt;
  return "failed to open " + what;
}

std::optional<std::string> QtOpener::open_url(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.scheme().isEmpty()) return "invalid URL: " + url;
  return open(parsed, url);
}

std::optional<std::string> QtOpener::show_in_folder(const std::string& path) {
  // The desktop has no portable "select this file" verb: open the folder that holds it.
  const QFileInfo file(QString::fromStdString(path));
  if (!file.exists()) return "path not found: " + path;
  return open(QUrl::fromLocalFile(file.absolutePath()), path);
}

std::optional<std::string> QtOpener::open_folder(const std::string& path) {
  const QFileInfo folder(QString::fromStdString(path));
  if (!folder.isDir()) return "folder not found: " + path;
  return open(QUrl::fromLocalFile(folder.absoluteFilePath()), path);
}

}  // namespace quarnel
