/*
 * Tests the artwork cache from naming an entry to reading it back. The first cases pin how a
 * file's identity becomes a key and how a key received as text becomes a path or a refusal. The
 * later ones work on real files in a temporary folder and check fingerprints, writing and reading.
 * Key spelling and error texts are compared exactly, so changing either in the cache code breaks
 * these tests.
 */
#include "core/artwork/artwork_cache.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::TempFolder;

TEST(ArtworkCacheKey, IsTheFnv1aOfTheFileIdentityWithLeadingZerosKept) {
  EXPECT_EQ(fnv1a64_hex(""), "cbf29ce484222325");
  EXPECT_EQ(fnv1a64_hex("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(fnv1a64_hex("foobar"), "85944171f73967e8");
  // Found by search: an identity whose hash starts with a zero digit keeps all 16 digits.
  bool leading_zero_seen = false;
  // Stops at the first hash that begins with 0. About one hash in sixteen does, so 200 tries are
  // ample, and a formatter that dropped leading zeros would fail the size check.
  for (int i = 0; i < 200 && !leading_zero_seen; ++i) {
    const std::string hex = fnv1a64_hex("track " + std::to_string(i));
    EXPECT_EQ(hex.size(), 16u);
    leading_zero_seen = hex[0] == '0';
  }
  EXPECT_TRUE(leading_zero_seen);

  const platform::FileMetadata audio{false, false, 1234, 1'700'000'000'123};
  const std::filesystem::path path = "/music/a.mp3";
  // The hashed identity is path, size, modification time and MIME type joined by bars, so a change
  // to any of them gives a new entry name.
  EXPECT_EQ(artwork_cache_entry_name(path, audio, "image/jpeg"),
            fnv1a64_hex("/music/a.mp3|1234|1700000000123|image/jpeg") + ".jpg");
  // A negative modification time is hashed as 0, not as -5.
  EXPECT_EQ(artwork_cache_entry_name(path, {false, false, 1234, -5}, "image/gif"),
            fnv1a64_hex("/music/a.mp3|1234|0|image/gif") + ".gif");
  // Position 17 is just past the 16 digits and the dot.
  EXPECT_EQ(artwork_cache_entry_name(path, audio, "image/png").substr(17), "png");
  EXPECT_EQ(artwork_cache_entry_name(path, audio, "image/webp").substr(17), "webp");
}

TEST(CachePathForKey, AcceptsOnlySixteenHexDigitsAndAKnownExtension) {
  const std::filesystem::path dir = "/cache";
  // The digits are checked before the extension, and the two have different error texts. With 15
  // digits before the dot the key is refused; with 16 digits and an empty or unlisted extension,
  // the format is. Upper case is accepted but lowered in the path, and "jpeg" is refused although
  // "jpg" is known.
  const std::pair<std::string, std::string> cases[] = {
      {"0123456789abcdef.jpg", "/cache/0123456789abcdef.jpg"},
      {"0123456789ABCDEF.PNG", "/cache/0123456789abcdef.png"},
      {"0123456789abcdef.webp", "/cache/0123456789abcdef.webp"},
      {"0123456789abcdef.jpeg", "Format de cache pochette invalide."},
      {"0123456789abcdef.", "Format de cache pochette invalide."},
      {"0123456789abcdef.jpg/../../x", "Format de cache pochette invalide."},
      {"0123456789abcde.fjpg", "Clé de cache pochette invalide."},
      {"0123456789abcdeg.jpg", "Clé de cache pochette invalide."},
      {"../x", "Clé de cache pochette invalide."},
      {"0123456789abcdef", "Clé de cache pochette invalide."},
      {"", "Clé de cache pochette invalide."},
  };
  for (const auto& [key, expected] : cases) {
    auto path = cache_path_for_key(dir, key);
    EXPECT_EQ(path ? path->generic_string() : path.error(), expected) << key;
  }
  EXPECT_EQ(mime_for_cache_key("0123456789abcdef.WEBP"), "image/webp");
  EXPECT_EQ(mime_for_cache_key("0123456789abcdef.gif"), "image/gif");
  EXPECT_EQ(mime_for_cache_key("0123456789abcdef.png"), "image/png");
  EXPECT_EQ(mime_for_cache_key("0123456789abcdef.jpg"), "image/jpeg");
}

TEST(DataUrl, UsesStandardPaddedBase64) {
  EXPECT_EQ(data_url("image/png", ""), "data:image/png;base64,");
  EXPECT_EQ(data_url("image/png", "f"), "data:image/png;base64,Zg==");
  // The bytes FB FF BF split into the six-bit values 62, 63, 62, 63, which are "+/+/" in the
  // standard alphabet and would differ in the URL variant.
  EXPECT_EQ(data_url("image/gif", "\xFB\xFF\xBF"), "data:image/gif;base64,+/+/");
  // 60 bytes encode to 80 characters, past the 76 at which MIME encoders break lines.
  EXPECT_EQ(data_url("image/jpeg", std::string(60, 'a')).find('\n'), std::string::npos);
}

TEST(ArtworkCacheFingerprints, AnswerEachReadableEntryOnce) {
  TempFolder temp;
  const auto dir = artwork_cache_dir(temp.path()).value();
  // The folder name is written out here, so the test also pins the one artwork_cache_dir()
  // answers.
  temp.write("artwork-cache-v2/00000000000000aa.jpg", "abc");
  temp.write("artwork-cache-v2/00000000000000bb.png", "");
  // Two spellings of one entry are answered separately, each under the spelling asked for, and the
  // exact repeat adds nothing. The empty file, the absent one and the malformed key are left out.
  std::vector<std::string> keys = {"00000000000000aa.jpg", "00000000000000AA.JPG", "00000000000000aa.jpg",
                                   "00000000000000bb.png", "00000000000000cc.gif", "../aa.jpg"};
  auto prints = artwork_cache_fingerprints(dir, keys);
  // SHA-256("abc") begins ba7816bf8f01cfea4141.
  const std::map<std::string, std::string> expected = {{"00000000000000aa.jpg", "ba7816bf8f01cfea4141"},
                                                       {"00000000000000AA.JPG", "ba7816bf8f01cfea4141"}};
  EXPECT_EQ(prints, expected);

  // The one key with a readable file sits just past the limit, so an empty result shows that the
  // extra key was not looked at.
  std::vector<std::string> many(kFingerprintKeyLimit, "00000000000000cc.gif");
  many.push_back("00000000000000aa.jpg");
  EXPECT_TRUE(artwork_cache_fingerprints(dir, many).empty());
}

TEST(WriteCacheEntry, WritesANewEntryOnceAndLeavesAnExistingOneAlone) {
  TempFolder temp;
  const auto dir = artwork_cache_dir(temp.path()).value();
  const auto entry = dir / "00000000000000aa.jpg";
  EXPECT_EQ(write_cache_entry(entry, "first"), std::nullopt);
  // Writing to an existing entry reports success although the new bytes are dropped.
  EXPECT_EQ(write_cache_entry(entry, "second"), std::nullopt);
  EXPECT_EQ(testing_support::read_text(entry), "first");
  // Exactly one directory entry means no temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  auto read = read_cache_entry(entry);
  // The outer value tells whether reading worked and the inner one whether the entry exists, so a
  // missing file is a success without content.
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, "first");
  auto missing = read_cache_entry(dir / "00000000000000bb.jpg");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

}  // namespace
}  // namespace quarnel
