/*
 * Requests files over the quarnel-file scheme from a real page and checks what comes back. Each
 * request runs as an XHR in a built-in page, passes through the scheme handler with its scope and
 * gate, and returns as a short text the tests compare. The tests lay out files under a temporary
 * folder, grant its music folder, then load the page before fetching. One test covers which paths
 * are served, the other that a file which never opens does not hold up its neighbours.
 */
#include "shell/schemes/local_file_scheme_handler.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "core/app/task_runtime.h"
#include "core/file_access/asset_scope.h"
#include "core/file_access/file_gate.h"
#include "shell/web/host_page.h"
#include "shell/web/script_dialogs.h"
#include "web_engine_fixture.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders first. The stream is a temporary that closes at the end of its
// statement, so the file is complete on return.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// One XHR from a built-in page: "status:body" or "error".
QString fetchFromPage(QWebEnginePage& page, const QString& path, const QString& range = {}) {
  // The outcome is left in window.result, cleared first so that an earlier fetch cannot be
  // mistaken for this one. encodeURIComponent turns the slashes into %2F, making the whole path
  // one URL segment. The path is pasted between single quotes, so it must contain no quote or
  // backslash. An empty range becomes '', which is false in script, and no Range header is sent.
  const QString script =
      QStringLiteral(
          "window.result = null;"
          "(() => { const x = new XMLHttpRequest();"
          "  x.open('GET', 'quarnel-file://localhost/' + encodeURIComponent(%1));"
          "  if (%2) x.setRequestHeader('Range', %2);"
          "  x.onload = () => { window.result = x.status + ':' + x.responseText; };"
          "  x.onerror = () => { window.result = 'error'; };"
          "  x.send(); })();")
          .arg(QStringLiteral("'%1'").arg(path), range.isEmpty() ? QStringLiteral("''") : "'" + range + "'");
  testing::run(page, script);
  // Null means "not answered yet" to waitForValue; a request that never ends gives "timeout",
  // which differs from a refused one's "error".
  auto result = testing::waitForValue(page, QStringLiteral("window.result"));
  return result ? result->toString() : QStringLiteral("timeout");
}

class LocalFileSchemeTest : public ::testing::Test {
 protected:
  LocalFileSchemeTest() {
    profile->installUrlSchemeHandler(
        "quarnel", new testing::TestPagesHandler({{QStringLiteral("blank.html"), "<!doctype html><p>t</p>"}}, profile));
    profile->installUrlSchemeHandler("quarnel-file", new LocalFileSchemeHandler(gate, scope, runtime, profile));
  }
  // A destructor's body runs before the members are destroyed, so the profile and the handlers it
  // owns go while the gate, scope and runtime they were given still exist.
  ~LocalFileSchemeTest() override { delete profile; }

  QApplication& app = testing::application();  // before any engine object
  QTemporaryDir temp;
  // The temporary folder may itself sit behind a symbolic link; resolving it keeps granted paths
  // and requested paths in the same form.
  const fs::path root = fs::canonical(temp.path().toStdString());
  const QString base = QString::fromStdString(root.string());
  SystemClock clock;
  FileGate gate{clock};
  AssetScope scope;
  TaskRuntime runtime;
  QWebEngineProfile* profile = new QWebEngineProfile();
  MessageBoxDialogs dialogs;
};

TEST_F(LocalFileSchemeTest, ServesOnlyFilesInsideAllowedFolders) {
  write(root / "music" / "deep" / "a track.mp3", "ID3-audio-bytes");
  write(root / "outside" / "secret.txt", "secret");
  // The link's own path lies inside the granted folder, its target outside. The folder "musicians"
  // beside "music" catches a check that compares only leading characters.
  fs::create_symlink(root / "outside" / "secret.txt", root / "music" / "escape.txt");
  fs::create_directories(root / "musicians");
  write(root / "musicians" / "b.txt", "near miss");
  scope.grant_exactly({(root / "music").string()});
  HostPage page(profile, dialogs);
  ASSERT_TRUE(testing::load(page, QUrl(QStringLiteral("quarnel://app/blank.html"))));

  struct Case {
    QString path;
    QString range;
    QString expected;
  };
  // Range bounds are inclusive and count from 0: bytes 4 to 8 of "ID3-audio-bytes" are "audio",
  // answered with 206 instead of 200.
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
  // The failed accesses went through the gate, which keeps them in its diagnostics.
  bool missing_recorded = false;
  for (const auto& issue : gate.snapshot().issues)
    missing_recorded = missing_recorded || issue.path == (root / "music/missing.mp3").string();
  EXPECT_TRUE(missing_recorded);
}

// A named pipe stands in for a file on a hung share: opening it waits until its
// other end is opened. The page is served meanwhile, and the pipe is never served.
TEST_F(LocalFileSchemeTest, AHungFileHoldsOnlyItsOwnRequest) {
  write(root / "music" / "a.mp3", "ID3");
  const fs::path pipe = root / "music" / "hung.mp3";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  scope.grant_exactly({(root / "music").string()});
  HostPage page(profile, dialogs);
  ASSERT_TRUE(testing::load(page, QUrl(QStringLiteral("quarnel://app/blank.html"))));

  // Releases the pipe at the latest after a while, so that a handler that blocks
  // the event loop ends this test as a failure instead of a hang.
  std::atomic<bool> released{false};
  // Fulfilling this promise wakes the release thread early; otherwise it waits the full 20
  // seconds.
  std::promise<void> answered;
  std::thread release([&, answered_once = answered.get_future()] {
    answered_once.wait_for(std::chrono::seconds(20));
    // Set before the pipe is touched, so a false value later proves that the other request
    // finished without this help.
    released = true;
    // Non-blocking: succeeds once the handler waits on the pipe, fails while nobody reads it.
    for (int tries = 0; tries < 400; ++tries) {
      // Opening a pipe for writing without blocking fails until a reader has it open, hence the
      // retries: 400 tries 25 ms apart, about 10 seconds. Closing at once leaves the reader with
      // an end of file.
      const int end = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (end >= 0) return (void)::close(end);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  });
  testing::run(page, QStringLiteral("window.hung = null; (() => { const x = new XMLHttpRequest();"
                                    "  x.open('GET', 'quarnel-file://localhost/' + encodeURIComponent('%1'));"
                                    "  x.onload = () => { window.hung = x.status; };"
                                    "  x.onerror = () => { window.hung = 'error'; };"
                                    "  x.send(); })();")
                         .arg(base + "/music/hung.mp3"));
  // This request is sent second and must finish first, while the one for the pipe is still
  // waiting.
  EXPECT_EQ(fetchFromPage(page, base + "/music/a.mp3"), "200:ID3");
  const auto waiting = testing::run(page, QStringLiteral("String(window.hung)"));
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(waiting->toString(), "null");  // still opening
  EXPECT_FALSE(released);
  answered.set_value();
  // Script results arrive through the event loop, so the test keeps it running until the request
  // ends and joins the thread afterwards.
  auto hung = testing::waitForValue(page, QStringLiteral("window.hung"));
  release.join();
  ASSERT_TRUE(hung.has_value());
  EXPECT_EQ(hung->toString(), "error");
}

}  // namespace
}  // namespace quarnel
