/*
 * Covers dragging a track out of the app at three levels: which files may be dragged, which
 * volumes count as network ones, and how a single slot is taken and given back while a drag waits
 * for the main thread. The file checks run on a real folder tree, with mount tables passed in as
 * text. The slot test holds posted tasks in HeldMainThread, so it decides itself when one runs or
 * is dropped.
 */
#include "core/drag/track_drag.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <future>
#include <thread>

#include "core/paths/network_paths.h"
#include "support/host_fakes.h"
#include "support/temp_folder.h"
#include "support/time_scale.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;

class FixedPerformer final : public DragPerformer {
 public:
  std::optional<std::string> drag_file(const std::string& window, const std::string& path) override {
    dragged.push_back(window + " " + path);
    return failure;
  }
  std::vector<std::string> dragged;
  // Empty means the drag worked; a text is handed on as the reason it could not start.
  std::optional<std::string> failure;
};

// Keeps posted tasks until the test runs or drops them, as a busy event loop would.
class HeldMainThread final : public MainThread {
 public:
  void run_and_wait(const std::function<void()>& work) override { work(); }
  void post(std::function<void()> work) override {
    std::lock_guard lock(mutex);
    tasks.push_back(std::move(work));
    posted.notify_all();
  }
  // On a timeout it returns a callable that does nothing, because calling an empty std::function
  // would throw. The task is handed out for the caller to run, so the lock is free again by then.
  std::function<void()> next() {
    std::unique_lock lock(mutex);
    posted.wait_for(lock, testing::scaled(60s), [&] { return !tasks.empty(); });
    if (tasks.empty()) return [] {};
    auto task = std::move(tasks.front());
    tasks.pop_front();
    return task;
  }
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> tasks;
};

class TrackDragTest : public ::testing::Test {
 protected:
  // x.mp3 is a folder, pipe.mp3 a FIFO, and link.mp3 points outside the music folder: three names
  // that look like tracks but have to be refused.
  TrackDragTest() : gate(clock) {
    temp.write("music/a.mp3", "abc");
    temp.write("music/notes.txt", "abc");
    temp.write("music/sub/b.flac", "abc");
    temp.folder("music/x.mp3");
    temp.write("music/empty.mp3", "");
    temp.write("outside/c.mp3", "abc");
    std::filesystem::create_symlink(temp / "outside/c.mp3", temp / "music/link.mp3");
    ::mkfifo((temp / "music/pipe.mp3").c_str(), 0600);
  }

  std::string check(const std::string& path, const std::string& mounts = "") {
    const auto volumes = mount_table_volumes([mounts] { return std::optional<std::string>(mounts); });
    auto result = validate_drag_track(gate, *volumes, temp / "music", path);
    return result ? "ok " + result->string() : result.error();
  }

  testing_support::TempFolder temp;
  testing::FakeClock clock;
  FileGate gate;
};

TEST_F(TrackDragTest, ChecksTheFileInOrder) {
  const std::string music = (temp / "music").string();
  struct Case {
    std::string path;
    std::string expected;
  };
  // The cases go from the form of the path to the content of the file: absolute, present, inside
  // the music folder, an audio file, not empty. link.mp3 is refused as outside, so the link is
  // followed before the folders are compared. A trailing newline is not trimmed: "a.mp3\n" names
  // another file, which is missing. The music folder itself does not count as inside.
  for (const Case& c : {
           Case{music + "/a.mp3", "ok " + music + "/a.mp3"},
           Case{music + "//sub/../a.mp3", "ok " + music + "/a.mp3"},
           Case{"music/a.mp3", "Un chemin absolu est obligatoire pour le glisser-déposer."},
           Case{"", "Un chemin absolu est obligatoire pour le glisser-déposer."},
           Case{music + "/missing.mp3", "Fichier local introuvable : reconnecte ton dossier musical."},
           Case{music + "/a.mp3\n", "Fichier local introuvable : reconnecte ton dossier musical."},
           Case{music + "/../outside/c.mp3", "Ce fichier est hors du dossier musical autorisé par Quarnel."},
           Case{music + "/link.mp3", "Ce fichier est hors du dossier musical autorisé par Quarnel."},
           Case{music, "Ce fichier est hors du dossier musical autorisé par Quarnel."},
           Case{music + "/notes.txt", "Ce chemin ne désigne pas un fichier audio pris en charge."},
           Case{music + "/x.mp3", "Ce chemin ne désigne pas un fichier audio pris en charge."},
           Case{music + "/pipe.mp3", "Ce chemin ne désigne pas un fichier audio pris en charge."},
           Case{music + "/empty.mp3", "Ce fichier audio est vide."},
       }) {
    EXPECT_EQ(check(c.path), c.expected) << c.path;
  }
  const auto missing_root =
      validate_drag_track(gate, *mount_table_volumes([] { return std::nullopt; }), temp / "gone", music + "/a.mp3");
  EXPECT_EQ(missing_root.error(), "Dossier musical indisponible.");
}

TEST_F(TrackDragTest, NetworkMountsRefuseTheDragButAnEmptyFileSaysSoFirst) {
  const std::string music = (temp / "music").string();
  // Rows read device, mount point, type, options and two numbers. The music folder lies under both
  // / and its own mount, and the longer one decides: nfs4, not ext4.
  const std::string network = "/dev/sda1 / ext4 rw 0 0\nnas:/share " + music + " nfs4 rw 0 0\n";
  const std::string refused =
      "Glisser-déposer natif désactivé pour les partages réseau/NAS ; utilise la recherche Rekordbox.";
  EXPECT_EQ(check(music + "/a.mp3", network), refused);
  EXPECT_EQ(check(music + "/empty.mp3", network), "Ce fichier audio est vide.");
  EXPECT_EQ(check(music + "/sub/b.flac", "/dev/sda1 / ext4 rw 0 0\nu@h: " + music + "/sub fuse.sshfs rw 0 0\n"),
            refused);
  EXPECT_EQ(check(music + "/sub/b.flac", "/dev/sda1 / ext4 rw 0 0\nx " + music + "/sub fuse rw 0 0\n"),
            "ok " + music + "/sub/b.flac");
}

TEST(NetworkPaths, MountTableAndDriveRules) {
  // A mount table writes a space in a path as \040; the C++ text doubles the backslash. Whole path
  // parts are compared, so /mnt/nasty falls back to / instead of matching /mnt/nas.
  const std::string table =
      "/dev/sda1 / ext4 rw 0 0\n//nas/music /mnt/nas cifs rw 0 0\n/dev/sdb1 /mnt/nas/local ext4 rw 0 0\n"
      "tmpfs /mnt/with\\040space tmpfs rw 0 0\n";
  EXPECT_EQ(mount_type_for(table, "/home/dj/a.mp3"), "ext4");
  EXPECT_EQ(mount_type_for(table, "/mnt/nas/a.mp3"), "cifs");
  EXPECT_EQ(mount_type_for(table, "/mnt/nas/local/a.mp3"), "ext4");
  EXPECT_EQ(mount_type_for(table, "/mnt/nasty/a.mp3"), "ext4");
  EXPECT_EQ(mount_type_for(table, "/mnt/with space/a.mp3"), "tmpfs");
  for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "fuse.rclone"})
    EXPECT_TRUE(is_network_filesystem_type(type)) << type;
  for (const char* type : {"ext4", "fuse", "fuseblk", "fuse.ntfs-3g", "tmpfs", "btrfs"})
    EXPECT_FALSE(is_network_filesystem_type(type)) << type;

  std::vector<std::string> asked;
  const auto drives = drive_letter_volumes([&](const std::string& drive) {
    asked.push_back(drive);
    return drive == "Z:\\";
  });
  EXPECT_TRUE(drives->is_network("\\\\nas\\music\\a.mp3"));
  EXPECT_TRUE(drives->is_network("C"));
  EXPECT_TRUE(drives->is_network("1:\\a.mp3"));
  EXPECT_TRUE(drives->is_network("z:\\a.mp3"));
  EXPECT_FALSE(drives->is_network("C:\\a.mp3"));
  EXPECT_EQ(asked, (std::vector<std::string>{"Z:\\", "C:\\"}));
}

TEST(TrackDragSlot, OneDragAtATimeAndTheSlotAlwaysComesBack) {
  TrackDrag drag;
  auto performer = std::make_shared<FixedPerformer>();
  drag.performer = performer;
  HeldMainThread main_thread;

  auto first =
      std::async(std::launch::async, [&] { return drag_plain_path(drag, main_thread, "live-float", "/m/a.mp3"); });
  // next() returns once the first drag has posted its task, so the slot is surely taken here. The
  // second call is refused without waiting, which lets it run on the test's own thread.
  auto task = main_thread.next();
  const Answer busy = drag_plain_path(drag, main_thread, "main", "/m/b.mp3");
  EXPECT_EQ(busy.text, "Un fichier est déjà en cours de glissement.");
  task();
  ASSERT_EQ(first.wait_for(testing::scaled(60s)), std::future_status::ready);
  EXPECT_EQ(first.get().text, "null");
  EXPECT_EQ(performer->dragged, std::vector<std::string>{"live-float /m/a.mp3"});

  performer->failure = "no pointer";
  auto refused = std::async(std::launch::async, [&] { return drag_plain_path(drag, main_thread, "main", "/m/a.mp3"); });
  main_thread.next()();
  EXPECT_EQ(refused.get().text, "Impossible de démarrer le glisser-déposer Windows : no pointer");

  // A task the event loop drops without running closes the channel and frees the slot.
  auto dropped = std::async(std::launch::async, [&] { return drag_plain_path(drag, main_thread, "main", "/m/a.mp3"); });
  { auto never_run = main_thread.next(); }
  EXPECT_EQ(dropped.get().text, "Le glisser-déposer natif a été interrompu.");
  EXPECT_FALSE(drag.in_progress.load());

  // A last full drag shows that neither the failed start nor the dropped task left the slot taken.
  performer->failure.reset();
  auto again = std::async(std::launch::async, [&] { return drag_plain_path(drag, main_thread, "main", "/m/a.mp3"); });
  main_thread.next()();
  EXPECT_EQ(again.get().text, "null");
}

}  // namespace
}  // namespace quarnel
