/*
 * Feeds byte pieces to the package sink and checks that the file on disk and the returned digest
 * both match what was sent. Pieces go in through append, finish yields the digest, and a sink
 * whose file cannot be opened reports failure at every step.
 */
#include "core/updates/package_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quarnel {
namespace {

// The running test's name is part of the file name, so the tests here do not share a file.
std::filesystem::path sink_file() {
  return std::filesystem::temp_directory_path() /
         ("quarnel-package-sink-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Blake2b512 hash_of(const std::string& bytes) {
  PackageHasher hasher;
  hasher.update(bytes);
  return hasher.finish();
}

// Pieces smaller than, equal to and larger than the buffers, so that buffers fill,
// take turns and wait for the writer; an empty piece and an empty package too.
TEST(PackageSink, WritesAndHashesEveryByteInOrderWhateverThePieces) {
  struct Case {
    const char* name;
    std::size_t buffer;
    std::vector<std::size_t> pieces;
  };
  // The fourth case sends 90 bytes: 1 and 7 fill one buffer exactly, 13 spans two, and 2 bytes
  // remain for finish to write.
  const std::vector<Case> cases = {
      {"nothing", 8, {}},
      {"one small piece", 8, {3}},
      {"exactly one buffer", 8, {8}},
      {"pieces across buffers", 8, {1, 7, 13, 0, 5, 64}},
      {"many more buffers than the sink keeps", 16, std::vector<std::size_t>(200, 37)},
  };
  const std::filesystem::path file = sink_file();
  for (const Case& c : cases) {
    std::string sent;
    {
      PackageSink sink(file, c.buffer);
      for (const std::size_t size : c.pieces) {
        std::string piece(size, '\0');
        // Each byte depends on its offset in the whole package (a, h, o, v, c and so on), so
        // swapped or lost buffers show up.
        for (std::size_t i = 0; i < size; ++i) piece[i] = static_cast<char>('a' + (sent.size() + i) * 7 % 26);
        ASSERT_TRUE(sink.append(piece)) << c.name;
        sent += piece;
      }
      const auto digest = sink.finish();
      ASSERT_TRUE(digest) << c.name;
      EXPECT_EQ(*digest, hash_of(sent)) << c.name;
    }
    // Read only after the inner scope has destroyed the sink.
    EXPECT_EQ(read_file(file), sent) << c.name;
  }
  std::filesystem::remove(file);
}

TEST(PackageSink, AFileThatCannotBeWrittenIsAFailure) {
  const std::filesystem::path file = sink_file() / "missing-folder" / "package.run";
  PackageSink sink(file, 8);
  EXPECT_TRUE(sink.failed());
  EXPECT_FALSE(sink.append(std::string(40, 'x')));
  EXPECT_FALSE(sink.finish());
}

}  // namespace
}  // namespace quarnel
