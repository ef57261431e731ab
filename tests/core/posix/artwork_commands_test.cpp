/*
 * Runs the artwork commands by name through a real Host, on a temporary tree that holds a music
 * folder, the saved-folder record and the artwork cache. Extraction reads the picture in an audio
 * file's tag and writes it to the cache under a key; the read, fingerprint and clear commands then
 * work from such keys or from the cache folder itself. Tests plant files straight into that folder
 * to reach sizes and names that extraction would not give them. The last test leaves the Host out
 * and kills a forked process while it writes an entry.
 */
#include "core/artwork/artwork_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/app/host.h"
#include "core/artwork/artwork_cache.h"
#include "core/artwork/embedded_artwork.h"
#include "core/music_folders/saved_folder.h"
#include "support/artwork_bytes.h"
#include "support/host_fakes.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using namespace testing_support;
using nlohmann::json;

// One picture frame inside an ID3 tag. A file that starts with these bytes has a cover even when
// plain text or nothing follows them.
const std::string kCoverTag = id3_tag(3, frame("APIC", apic(3, kJpeg), 3));

class ArtworkCommandsTest : public ::testing::Test {
 protected:
  // The music folder must be recorded under "app", since extraction refuses files outside the
  // recorded folder. The check is an EXPECT because the ASSERT macros return from the function and
  // cannot be used in a constructor.
  ArtworkCommandsTest() {
    host = Host::create(fakes.ports(), {temp / "app", temp / "local", temp / "logs", temp / "res"});
    EXPECT_EQ(write_saved_folder(temp / "app", SavedFolder{1, music.string(), {}}), std::nullopt);
    temp.write("music/a.mp3", kCoverTag + "audio");
    temp.write("music/plain.mp3", "no tag at all");
  }
  std::string call(const std::string& name, const json& args) { return testing::call(*host, name, args.dump()); }
  // The second argument has three forms: a boolean is sent as it is, the default is sent as an
  // explicit null, and a discarded value leaves the key out of the request. An error answer comes
  // back as a JSON string, so callers can compare it without parsing.
  json extract(const std::filesystem::path& path, const json& include = nullptr) {
    json args = {{"absolutePath", path.string()}};
    if (!include.is_discarded()) args["includeDataUrl"] = include;
    const std::string answer = call("native_extract_local_artwork", args);
    return answer.rfind("error: ", 0) == 0 ? json(answer) : json::parse(answer);
  }
  std::filesystem::path cache() const { return temp / "local" / "artwork-cache-v2"; }

  // The order of these members matters: the music path is made from the temporary folder, and the
  // host comes last so that it is destroyed before the fakes and the folder it works with.
  TempFolder temp;
  std::filesystem::path music = temp.folder("music");
  testing::FakePorts fakes;
  std::unique_ptr<Host> host;
};

TEST_F(ArtworkCommandsTest, PathChecksAnswerInTheirOrder) {
  temp.write("music/$RECYCLE.BIN/x.mp3", kCoverTag);
  temp.write("music/song.ogg", "OggS");
  temp.write("music/empty.mp3", "");
  temp.folder("music/folder.mp3");
  temp.write("elsewhere/b.mp3", kCoverTag);
  // The link lies inside the music folder but its target does not, so the refusal shows that the
  // resolved path is what counts.
  std::filesystem::create_symlink(temp / "elsewhere" / "b.mp3", music / "outside.mp3");
  // Through this link the excluded folder name is absent from the path as given and appears only
  // once links are resolved.
  std::filesystem::create_directory_symlink(music / "$RECYCLE.BIN", music / "bin");
  // A link to itself cannot be resolved, which gives the system's "too many levels" error instead
  // of "no such file".
  std::filesystem::create_symlink(music / "loop.mp3", music / "loop.mp3");
  const std::pair<std::string, std::string> cases[] = {
      {"music/a.mp3", "error: Un chemin audio absolu est obligatoire."},
      {(music / "$RECYCLE.BIN" / "x.mp3").string(), "error: VEXMORA_SYSTEM_DIRECTORY_EXCLUDED"},
      {(music / "gone.mp3").string(),
       "error: " + (music / "gone.mp3").string() + " : No such file or directory (os error 2)"},
      {(music / "loop.mp3").string(),
       "error: " + (music / "loop.mp3").string() + " : Too many levels of symbolic links (os error 40)"},
      {(music / "bin" / "x.mp3").string(), "error: VEXMORA_SYSTEM_DIRECTORY_EXCLUDED"},
      {(music / "outside.mp3").string(), "error: Ce fichier est hors du dossier musical autorisé par Quarnel."},
      {(music / "folder.mp3").string(), "error: Ce chemin ne désigne pas un fichier audio pris en charge."},
      {(music / "song.ogg").string(), "error: Pochette embarquée non prise en charge pour ce format."},
      {(music / "empty.mp3").string(), "error: Ce fichier audio est vide."},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(extract(path).get<std::string>(), expected) << path;

  // The root itself can be gone by the time the checks run.
  testing::FakeClock clock;
  FileGate gate(clock);
  // Called directly because the fixture's root exists. The audio file is present here, so the
  // error can only come from the missing root.
  auto unavailable = embedded_artwork_for_path(gate, temp / "no-root", (music / "a.mp3").string());
  EXPECT_EQ(unavailable.error(), "Dossier musical indisponible.");
}

TEST_F(ArtworkCommandsTest, ExtractCachesUnderAKeyThatFollowsTheFile) {
  const json first = extract(music / "a.mp3");
  ASSERT_TRUE(first.is_object()) << first;
  const std::string key = first["cacheKey"];
  // The path is null even though the request named one, and the byte count is that of the picture,
  // not of the audio file.
  EXPECT_EQ(first, (json{{"found", true},
                         {"absolutePath", nullptr},
                         {"dataUrl", data_url("image/jpeg", kJpeg)},
                         {"mimeType", "image/jpeg"},
                         {"cacheKey", key},
                         {"bytes", kJpeg.size()},
                         {"source", "embedded-tag-cache"}}));
  // The key is 16 characters followed by the extension for the picture type. With a shorter key
  // substr would throw instead of comparing.
  EXPECT_EQ(key.substr(16), ".jpg");
  const auto entry = cache() / key;
  // Kept so that the later extractions can be shown to reuse the entry: a rewrite would normally
  // move this time.
  const auto written = std::filesystem::last_write_time(entry);

  const json without_url = extract(music / "a.mp3", false);
  EXPECT_EQ(without_url["cacheKey"], key);
  EXPECT_TRUE(without_url["dataUrl"].is_null());
  EXPECT_TRUE(extract(music / "a.mp3", json::value_t::discarded)["dataUrl"].is_string());
  EXPECT_EQ(std::filesystem::last_write_time(entry), written);
  // One directory entry after three extractions means no duplicate and no left-over temporary
  // file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache()), {}), 1);

  // The content stays the same and only the modification time moves by five seconds, which is
  // enough to change the key.
  std::filesystem::last_write_time(music / "a.mp3",
                                   std::filesystem::last_write_time(music / "a.mp3") + std::chrono::seconds(5));
  EXPECT_NE(extract(music / "a.mp3")["cacheKey"], key);

  // A file without a cover is a normal answer with "found" false, not an error.
  EXPECT_EQ(extract(music / "plain.mp3"), (json{{"found", false},
                                                {"absolutePath", nullptr},
                                                {"dataUrl", nullptr},
                                                {"mimeType", nullptr},
                                                {"cacheKey", nullptr},
                                                {"bytes", 0},
                                                {"source", "embedded-none"}}));
}

TEST_F(ArtworkCommandsTest, ReadAnswersCachedEntriesUpToSixteenMebibytes) {
  const std::string key = extract(music / "a.mp3", false)["cacheKey"];
  // The extension is upper-cased too. The entry on disk keeps its lower-case name, so the lookup
  // has to fold case, while the answer repeats the key as it was sent.
  std::string upper = key;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  const json read = json::parse(call("native_read_cached_artwork", {{"cacheKey", upper}}));
  EXPECT_EQ(read, (json{{"found", true},
                        {"absolutePath", nullptr},
                        {"dataUrl", data_url("image/jpeg", kJpeg)},
                        {"mimeType", "image/jpeg"},
                        {"cacheKey", upper},
                        {"bytes", kJpeg.size()},
                        {"source", "embedded-cache"}}));
  // Sixteen hexadecimal digits with no entry behind them are a miss; the next key has only fifteen
  // and is refused as malformed.
  EXPECT_EQ(json::parse(call("native_read_cached_artwork", {{"cacheKey", "00000000000000aa.gif"}}))["source"],
            "cache-miss");
  EXPECT_EQ(call("native_read_cached_artwork", {{"cacheKey", "0000000000000aa.gif"}}),
            "error: Clé de cache pochette invalide.");

  // 13 MiB grows to more than 17 MiB as base64, so an accepted read shows that the 16 MiB limit
  // applies to the file and not to the encoded text.
  temp.write("local/artwork-cache-v2/00000000000000bb.png", std::string(13 << 20, 'p'));
  const json large = json::parse(call("native_read_cached_artwork", {{"cacheKey", "00000000000000bb.png"}}));
  EXPECT_EQ(large["bytes"], 13u << 20);
  // One byte over the limit: 16,777,217 bytes. The empty entry below gets the same refusal.
  temp.write("local/artwork-cache-v2/00000000000000cc.png", std::string((16 << 20) + 1, 'p'));
  temp.write("local/artwork-cache-v2/00000000000000dd.png", "");
  EXPECT_EQ(call("native_read_cached_artwork", {{"cacheKey", "00000000000000cc.png"}}),
            "error: Cache pochette invalide.");
  EXPECT_EQ(call("native_read_cached_artwork", {{"cacheKey", "00000000000000dd.png"}}),
            "error: Cache pochette invalide.");
}

TEST_F(ArtworkCommandsTest, FingerprintsAndClearTouchOnlyCacheEntries) {
  const std::string key = extract(music / "a.mp3", false)["cacheKey"];
  const json prints =
      json::parse(call("native_artwork_cache_fingerprints", {{"keys", {key, key, "bad", "00000000000000aa.jpg"}}}));
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[key].get<std::string>().size(), 20u);

  temp.write("local/artwork-cache-v2/notes.txt", "keep");
  temp.write("local/artwork-cache-v2/ABCDEF0123456789.gif", "gif");
  temp.write("local/artwork-cache-v2/0123456789abcdef.jpeg", "keep");
  temp.folder("local/artwork-cache-v2/0123456789abcdef.png");
  std::filesystem::create_symlink(music / "a.mp3", cache() / "fedcba9876543210.jpg");
  // The two removed are the extracted cover and the upper-case .gif. The text file, the .jpeg
  // name, the directory and the link are not counted, although the last two have names that fit an
  // entry.
  EXPECT_EQ(call("native_clear_vexmora_cache", json::object()), "2");
  EXPECT_EQ(call("native_clear_vexmora_cache", json::object()), "0");
  EXPECT_TRUE(std::filesystem::exists(cache() / "notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(cache() / "0123456789abcdef.jpeg"));
  EXPECT_TRUE(std::filesystem::is_directory(cache() / "0123456789abcdef.png"));
  EXPECT_TRUE(std::filesystem::exists(music / "a.mp3"));

  // A cache folder that is a link is refused whole.
  std::filesystem::rename(cache(), temp / "local" / "moved");
  temp.write("local/moved/00000000000000aa.jpg", "x");
  std::filesystem::create_directory_symlink(temp / "local" / "moved", cache());
  EXPECT_EQ(call("native_clear_vexmora_cache", json::object()), "error: CACHE_SYMLINK_REFUSED");
  EXPECT_TRUE(std::filesystem::exists(temp / "local" / "moved" / "00000000000000aa.jpg"));
  // Removes only the link, so the cache folder is now absent; clearing it then counts zero and
  // does not fail.
  std::filesystem::remove(cache());
  EXPECT_EQ(call("native_clear_vexmora_cache", json::object()), "0");
}

TEST(WriteCacheEntryKilled, AWriterKilledMidEntryLeavesNoEntry) {
  TempFolder temp;
  const auto dir = artwork_cache_dir(temp.path()).value();
  const auto entry = dir / "00000000000000aa.jpg";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The callback kills the process at the first step it is told about, and SIGKILL leaves no
    // chance to clean up. If no step were reported, the child would exit normally and the
    // WIFSIGNALED check would fail.
    write_cache_entry(entry, kJpeg, [](EntryWriteStep) { ::kill(::getpid(), SIGKILL); });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(std::filesystem::exists(entry));
  // The outer result is a success and the inner one is empty: an absent entry is not a read error.
  auto missing = read_cache_entry(entry);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  // Whatever the killed writer left behind must not block the next write of the same entry.
  EXPECT_EQ(write_cache_entry(entry, kJpeg), std::nullopt);
  EXPECT_EQ(read_text(entry), kJpeg);
}

}  // namespace
}  // namespace quarnel
