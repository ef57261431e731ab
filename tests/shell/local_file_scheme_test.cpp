#include "shell/schemes/local_file_scheme_handler.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "core/file_access/asset_scope.h"
#include "shell/web/host_page.h"
#include "shell/web/script_dialogs.h"
#include "web_engine_fixture.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// One XHR from a built-in page: "status:body" or "error".
QString fetchFromPage(QWebEnginePage& page, const QString& path, const QString& range = {}) {
  const QString script = QStringLiteral(
      "window.result = null;"
      "(() => { const x = new XMLHttpRequest();"
      "  x.open('GET', 'quarnel-file://localhost/' + encodeURIComponent(%1));"
      "  if (%2) x.setRequestHeader('Range', %2);"
      "  x.onload = () => { window.result = x.status + ':' + x.responseText; };"
      "  x.onerror = () => { window.result = 'error'; };"
      "  x.send(); })();")
                             .arg(QStringLiteral("'%1'").arg(path), range.isEmpty() ? QStringLiteral("''") : "'" + range + "'");
  testing::run(page, script);
  auto result = testing::waitForValue(page, QStringLiteral("window.result"));
  return result ? result->toString() : QStringLiteral("timeout");
}

TEST(LocalFileSchemeTest, ServesOnlyFilesInsideAllowedFolders) {
  testing::application();
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const fs::path root = fs::canonical(temp.path().toStdString());
  write(root / "music" / "deep" / "a track.mp3", "ID3-audio-bytes");
  write(root / "outside" / "secret.txt", "secret");
  fs::create_symlink(root / "outside" / "secret.txt", root / "music" / "escape.txt");
  fs::create_directories(root / "musicians");
  write(root / "musicians" / "b.txt", "near miss");

  AssetScope scope;
  scope.allow_recursive(fs::canonical(root / "music").string());
  auto* profile = new QWebEngineProfile();
  profile->installUrlSchemeHandler(
      "quarnel", new testing::TestPagesHandler({{QStringLiteral("blank.html"), "<!doctype html><p>t</p>"}}, profile));
  profile->installUrlSchemeHandler("quarnel-file", new LocalFileSchemeHandler(scope, profile));
  MessageBoxDialogs dialogs;
  {
    HostPage page(profile, dialogs);
    ASSERT_TRUE(testing::load(page, QUrl(QStringLiteral("quarnel://app/blank.html"))));

    const QString base = QString::fromStdString(root.string());
    struct Case {
      QString path;
      QString range;
      QString expected;
    };
    const Case cases[] = {
        {base + "/music/deep/a track.mp3", {}, "200:ID3-audio-bytes"},
        {base + "/music/deep/a track.mp3", "bytes=4-8", "206:audio"},
        {base + "/outside/secret.txt", {}, "error"},
        {base + "/music/../outside/secret.txt", {}, "error"},
        {base + "/music/escape.txt", {}, "error"},
        {base + "/musicians/b.txt", {}, "error"},
        {base + "/music", {}, "error"},
        {base + "/music/missing.mp3", {}, "error"},
        {"music/deep/a track.mp3", {}, "error"},
    };
    for (const Case& c : cases) EXPECT_EQ(fetchFromPage(page, c.path, c.range), c.expected) << c.path.toStdString();
  }
  delete profile;
}

}  // namespace
}  // namespace quarnel
