/*
 * Checks how pages are looked up, decompressed and served, first on a small table built at run
 * time and then on the table built into the program. The fixture compresses its files and searches
 * for a hash seed, giving a view of the same type as the built-in one. Serving normalises a
 * request path, finds an entry by key, falls back to the main page and picks a content type;
 * lookup on its own does none of that.
 */
#include "core/pages/page_table.h"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace quarnel {
namespace {

std::vector<std::uint8_t> brotli(const std::string& data) {
  // The extra 16 bytes are spare room beyond the encoder's bound.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  // Goes in as the capacity and comes back as the compressed length, to which the buffer is then
  // cut.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small table laid out like the generated one, with a single bucket.
class FixtureTable {
 public:
  explicit FixtureTable(std::map<std::string, std::string> files) : files_(std::move(files)) {
    for (auto& [key, data] : files_) streams_.emplace(key, brotli(data));
    const std::size_t n = files_.size();
    // Tries seeds until each key falls into a slot of its own. With 13 files and an even hash
    // about one seed in 49,000 works, so the search ends quickly for small tables but would not
    // for large ones. An empty map skips the inner loop, so there is no division by zero.
    for (std::uint32_t seed = 1;; ++seed) {
      std::vector<const std::string*> slots(n, nullptr);
      bool clash = false;
      for (const auto& [key, data] : files_) {
        auto& slot = slots[page_key_hash(key, seed) % n];
        clash = clash || slot != nullptr;
        slot = &key;
      }
      if (clash) continue;
      seeds_ = {seed};
      // Entries are stored in slot order, because the hash modulo the count must give an entry's
      // index directly.
      for (const std::string* key : slots) {
        const auto& stream = streams_.at(*key);
        entries_.push_back({*key, stream, files_.at(*key).size()});
      }
      return;
    }
  }
  PageTableView view() const { return {entries_, seeds_}; }

 private:
  std::map<std::string, std::string> files_;
  std::map<std::string, std::vector<std::uint8_t>> streams_;
  std::vector<PageEntry> entries_;
  std::vector<std::uint32_t> seeds_;
};

const std::string png("\x89PNG\r\n\x1a\nrest", 12);
const std::string jpeg("\xFF\xD8\xFF\xE0jfif", 8);
// The explicit length is needed because of the NUL bytes; without it the string would end after
// five bytes.
const std::string webp(
    "RIFF\x10\0\0\0"
    "WEBPVP8 ",
    16);

const FixtureTable& fixture() {
  // Built once and shared, since the seed search and compression would otherwise run on each call.
  static const FixtureTable table({
      {"/index.html", "<html>main</html>"},
      {"/live-float.html", "<html>float</html>"},
      {"/dir/index.html", "<html>dir</html>"},
      {"/locales/fr.json", "{\"fr\":1}"},
      {"/a b.txt", "spaced"},
      {"/\xEF\xBF\xBD.txt", "replaced"},
      {"/logo.svg", png},  // never read for a signature
      {"/photo.bin", jpeg},
      {"/manual/01.webp", webp},
      {"/shot.png", png},
      {"/notes.md", "# notes"},
      {"/app.js", "let a;"},
      {"/style.css", "a{}"},
  });
  return table;
}

TEST(PageTable, ServingStepsOnAFixture) {
  struct Case {
    const char* path;
    std::string bytes;
    const char* type;
  };
  // "/live-float" finds its page by adding ".html" and "/dir" by adding "/index.html"; paths that
  // match nothing, such as "/nope.js", get the main page as text/html. Empty and "." segments
  // disappear, a backslash counts as a slash, and escapes are decoded, with %ff becoming U+FFFD.
  // "/photo.bin" gets its type from its first bytes, but an .svg name wins over the PNG bytes
  // inside.
  const Case cases[] = {
      {"/", "<html>main</html>", "text/html"},
      {"", "<html>main</html>", "text/html"},
      {"/index", "<html>main</html>", "text/html"},
      {"/index.html", "<html>main</html>", "text/html"},
      {"/locales", "<html>main</html>", "text/html"},
      {"/nope.js", "<html>main</html>", "text/html"},
      {"/live-float", "<html>float</html>", "text/html"},
      {"/dir", "<html>dir</html>", "text/html"},
      {"/dir/", "<html>dir</html>", "text/html"},
      {"/locales/fr.json", "{\"fr\":1}", "application/json"},
      {"/locales//fr.json", "{\"fr\":1}", "application/json"},
      {"/locales\\fr.json", "{\"fr\":1}", "application/json"},
      {"/./locales/./fr.json", "{\"fr\":1}", "application/json"},
      {"/locales/%66r.json", "{\"fr\":1}", "application/json"},
      {"/a%20b.txt", "spaced", "text/plain"},
      {"/%ff.txt", "replaced", "text/plain"},
      {"/logo.svg", png, "image/svg+xml"},
      {"/photo.bin", jpeg, "image/jpeg"},
      {"/manual/01.webp", webp, "image/webp"},
      {"/shot.png", png, "image/png"},
      {"/app.js", "let a;", "text/javascript"},
      {"/style.css", "a{}", "text/css"},
  };
  for (const Case& c : cases) {
    auto asset = serve_request(fixture().view(), c.path);
    ASSERT_TRUE(asset.has_value()) << c.path;
    EXPECT_EQ(asset->bytes, c.bytes) << c.path;
    EXPECT_EQ(asset->content_type, c.type) << c.path;
  }
}

TEST(PageTable, LookupIsByExactKey) {
  const auto view = fixture().view();
  for (const auto& entry : view.entries) EXPECT_EQ(find_page_entry(view, entry.key), &entry) << entry.key;
  // Every slot of the fixture is occupied, so a missing key can only be told by comparing the key
  // itself. Nothing is normalised here: case, a trailing space or a missing slash makes a
  // different key.
  for (const char* missing : {"index.html", "/INDEX.HTML", "/index.htm", "/dir/", "", "/locales/fr.json "})
    EXPECT_EQ(find_page_entry(view, missing), nullptr) << missing;
  EXPECT_EQ(get_page(view, "/notes.md"), "# notes");
  EXPECT_EQ(get_page(view, "/missing"), std::nullopt);
}

TEST(PageTable, WithoutTheMainPageARequestFindsNothing) {
  // The fallback is an ordinary entry, so without it an unknown path has no answer.
  const FixtureTable table(std::map<std::string, std::string>{{"/app.js", "let a;"}});
  EXPECT_EQ(serve_request(table.view(), "/other"), std::nullopt);
  // These bytes do not decompress. The entry is found, yet the request yields nothing rather than
  // partial data.
  const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff};
  const PageEntry damaged[] = {{"/index.html", garbage, 10}};
  // With a single entry any seed leads to slot 0.
  const std::uint32_t seeds[] = {1};
  EXPECT_EQ(serve_request(PageTableView{damaged, seeds}, "/"), std::nullopt);
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(BuiltinPageTable, HoldsEveryStagedFileUnderItsKey) {
  const std::filesystem::path staged = QUARNEL_STAGED_WEB;
  std::size_t files = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(staged)) {
    if (!item.is_regular_file()) continue;
    ++files;
    // generic_string uses forward slashes on each platform, as the keys do.
    const std::string key = "/" + std::filesystem::relative(item.path(), staged).generic_string();
    auto page = get_page(builtin_page_table(), key);
    ASSERT_TRUE(page.has_value()) << key;
    EXPECT_EQ(*page, read_file(item.path())) << key;
  }
  // Each staged file was found above, so equal counts also rule out surplus entries.
  EXPECT_EQ(builtin_page_table().entries.size(), files);
}

TEST(BuiltinPageTable, ServesTheMainPageForItsFallbacks) {
  auto index = get_page(builtin_page_table(), "/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_NE(index->find("http-equiv=\"Content-Security-Policy\""), std::string::npos);
  for (const char* path : {"/", "", "/index", "/index.html/", "/locales", "/no-such-file.js", "//index.html"}) {
    auto asset = serve_builtin_request(path);
    ASSERT_TRUE(asset.has_value()) << path;
    EXPECT_EQ(asset->bytes, *index) << path;
    EXPECT_EQ(asset->content_type, "text/html") << path;
  }
  auto catalogue = serve_builtin_request("/locales\\catalog.json");
  ASSERT_TRUE(catalogue.has_value());
  EXPECT_EQ(catalogue->content_type, "application/json");
  // Comparing with the optional also fails when the entry is missing, so no separate check is
  // needed.
  EXPECT_EQ(catalogue->bytes, get_page(builtin_page_table(), "/locales/catalog.json"));
  // %2D is an escaped "-", so the decoded path must match the plain key.
  auto escaped = serve_builtin_request("/vexmora%2Di18n.js");
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(escaped->content_type, "text/javascript");
  EXPECT_EQ(escaped->bytes, get_page(builtin_page_table(), "/vexmora-i18n.js"));
}

}  // namespace
}  // namespace quarnel
