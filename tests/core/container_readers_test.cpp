/*
 * Runs the picture readers for ID3, WAV, AIFF, FLAC and MP4 on small files built in memory. Each
 * case goes through read_picture_for_extension(), which picks the reader by extension, and
 * summary() turns the answer into one comparable string. The tables mix valid files with
 * truncated, oversized and contradictory ones, to fix which damage is an error and which simply
 * means no picture. MemoryArtworkFile can also imitate a huge file, fail reads from a given offset
 * and record its largest read, which the later tests rely on.
 */
#include "core/artwork/container_readers.h"

#include <gtest/gtest.h>

#include <random>

#include "support/artwork_bytes.h"

namespace quarnel {
namespace {

using namespace testing_support;

// A complete tag holding one JPEG of picture kind 3. Most container cases wrap it, so "image/jpeg
// 3" means that this tag was found.
const std::string kFrontTag = id3_tag(3, frame("APIC", apic(3, kJpeg), 3));

// Keeps three outcomes apart: a failed read, a good read without a picture, and a picture given as
// MIME type and kind number.
std::string summary(const PictureRead& read) {
  if (!read) return "error: " + read.error();
  if (!*read) return "none";
  return (*read)->mime + " " + std::to_string((*read)->kind);
}

std::string read_as(std::string_view extension, std::string bytes) {
  MemoryArtworkFile file(std::move(bytes));
  return summary(read_picture_for_extension(file, extension));
}

TEST(LeadingId3Reader, ReadsOnlyATagAtTheStart) {
  // A tag that does not start at byte 0 is ignored, and so is a bare "ID3" too short for a header.
  // Once a full header announces a body, a missing body is an error. A size byte of 0x80 is
  // invalid because synchsafe bytes keep their top bit clear, and 0x2000001 is one byte over 32
  // MiB.
  const std::pair<std::string, std::string> cases[] = {
      {kFrontTag + "audio frames", "image/jpeg 3"},
      {"xx" + kFrontTag, "none"},
      {"ID3", "none"},
      {kFrontTag.substr(0, 10) + "cut", "error: Fin de fichier inattendue"},
      {std::string("ID3\x03\0\0\0\0\x80\0", 10), "error: Tag ID3 invalide"},
      {std::string("ID3\x03\0\0", 6) + synchsafe(0x2000001), "error: Tag ID3 trop volumineux"},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(read_as("mp3", bytes), expected) << ::testing::PrintToString(bytes);
    EXPECT_EQ(read_as("aac", bytes), expected);
  }
}

TEST(ChunkWalks, FindTheId3ChunkAndStopAsEachFormatDoes) {
  const std::string empty_chunk = chunk("JUNK", "", true);
  // An empty chunk ends the WAV walk, so the tag behind it is not found. The three-byte chunk
  // checks that the pad byte after an odd size is stepped over. Cutting at 30 leaves 12 bytes of
  // file header, 8 of chunk header and 10 of the tag, which is an error, while a non-tag chunk
  // running past the end just gives no picture.
  const std::pair<std::string, std::string> wav_cases[] = {
      {wav(chunk("fmt ", "0123456789abcdef", true) + chunk("id3 ", kFrontTag, true)), "image/jpeg 3"},
      {wav(chunk("odd ", "abc", true) + chunk("ID3 ", kFrontTag, true)), "image/jpeg 3"},
      {wav(empty_chunk + chunk("id3 ", kFrontTag, true)), "none"},
      {wav("id3 " + le32(0x2000001)), "error: Chunk ID3 WAV trop volumineux"},
      {wav(chunk("id3 ", kFrontTag, true)).substr(0, 30), "error: Fin de fichier inattendue"},
      {wav("data" + le32(0xFFFFFFFF)), "none"},
      {wav("da"), "none"},
      {"RIFF" + le32(4) + "AVI ", "none"},
  };
  for (const auto& [bytes, expected] : wav_cases) EXPECT_EQ(read_as("wav", bytes), expected);

  // AIFF differs from WAV in two ways: an empty chunk does not end the walk, and the lower-case
  // "id3 " name is not accepted.
  const std::pair<std::string, std::string> aiff_cases[] = {
      {aiff(chunk("COMM", "0123", false) + chunk("ID3 ", kFrontTag, false)), "image/jpeg 3"},
      {aiff(chunk("JUNK", "", false) + chunk("ID3 ", kFrontTag, false)), "image/jpeg 3"},
      {aiff(chunk("id3 ", kFrontTag, false)), "none"},
      {aiff("ID3 " + be(0x2000001, 4)), "error: Chunk ID3 AIFF trop volumineux"},
  };
  for (const auto& [bytes, expected] : aiff_cases) EXPECT_EQ(read_as("aiff", bytes), expected);
}

TEST(ChunkWalks, StepOverLargeChunksWithoutReadingThem) {
  // A sparse 4 GiB WAV: one huge audio chunk, then the tag at the very end.
  const std::string head = wav("data" + le32(0xFFFFFFF0));
  // The tag's offset is 0x100000004, just beyond 32 bits. A walk with 32-bit positions would wrap
  // to 4 and miss it.
  const std::uint64_t tail_at = 12 + 8 + 0xFFFFFFF0ULL;
  MemoryArtworkFile sparse(head, tail_at, chunk("id3 ", kFrontTag, true));
  EXPECT_EQ(summary(read_picture_for_extension(sparse, "wav")), "image/jpeg 3");
  // No read was larger than the tag, so the audio chunk was not loaded on the way.
  EXPECT_LE(sparse.largest_read, kFrontTag.size());

  // A chunk above the tag limit that holds no tag is only stepped over.
  const std::uint32_t big = 0x2000002;
  // The tag follows 12 bytes of file header, 8 of chunk header and the chunk's even-sized body, so
  // there is no pad byte. The size limit applies to tag chunks, not to chunks that are passed
  // over.
  MemoryArtworkFile large(wav("LIST" + le32(big)), 20 + big, chunk("id3 ", kFrontTag, true));
  EXPECT_EQ(summary(read_picture_for_extension(large, "wave")), "image/jpeg 3");
}

TEST(FlacReader, TakesALeadingTagOrThePictureBlocks) {
  const std::string stream_info = flac_block(0, std::string(34, '\0'), false);
  const std::string back = flac_block(6, flac_picture(4, kPng), false);
  const std::string front = flac_block(6, flac_picture(3, kJpeg), true);
  const std::string artist = flac_block(6, flac_picture(8, kGif), true);
  // The block is cut to 40 bytes, so its inner lengths promise more than it holds. The reader
  // drops this picture and goes on to the next block.
  const std::string overrun = flac_block(6, flac_picture(3, kJpeg).substr(0, 40), false);
  // Kind 3 wins even when another picture comes first; without one, the first picture is taken, so
  // 4 beats the later 8. Kind 300 is capped at 255. A leading tag without a picture falls back to
  // the blocks. A picture block longer than the file is an error, but a cut stream info block
  // gives no picture.
  const std::pair<std::string, std::string> cases[] = {
      {"fLaC" + stream_info + back + front, "image/jpeg 3"},
      {"fLaC" + stream_info + back + artist, "image/png 4"},
      {"fLaC" + overrun + artist, "image/gif 8"},
      {"fLaC" + stream_info + flac_block(6, be(3, 4) + be(2000, 4) + "x", true), "none"},
      {"fLaC" + flac_block(6, flac_picture(300, kJpeg), true), "image/jpeg 255"},
      // A leading tag's picture wins without the blocks being looked at.
      {id3_tag(3, frame("APIC", apic(0, kGif), 3)) + "fLaC" + front, "image/gif 0"},
      {id3_tag(3, frame("TIT2", std::string("\0t", 2), 3)) + "fLaC" + front, "image/jpeg 3"},
      {"fLaC" + stream_info.substr(0, 10), "none"},
      {"OggS", "none"},
      {"fL", "none"},
      {"fLaC" + std::string(1, '\x06') + be(0xFFFFFF, 3) + "short", "error: Fin de fichier inattendue"},
  };
  for (const auto& [bytes, expected] : cases)
    EXPECT_EQ(read_as("flac", bytes), expected) << ::testing::PrintToString(bytes);
}

TEST(Mp4Reader, WalksToTheCovrAtomWithinItsDepth) {
  // The four zero bytes are the version and flags that precede the child atoms of meta.
  const std::string kMoovBody = atom("udta", atom("meta", be(0, 4) + atom("ilst", atom("covr", data_atom(kJpeg)))));
  // A size of 0 means the atom runs to the end of the file, and 1 means that a 64-bit size
  // follows, which counts its own 16-byte header, so 8 there is impossible. Sizes below the 8-byte
  // header or past the end give no picture and no error. Inside covr, data that is not a known
  // image is passed over in favour of the next atom.
  const std::pair<std::string, std::string> cases[] = {
      {m4a(data_atom(kPng)), "image/png 3"},
      {m4a(data_atom("ab") + data_atom(kPng)), "image/png 3"},
      {m4a(data_atom("not a picture")), "none"},
      {m4a(atom("name", "12345678") + data_atom(kJpeg)), "image/jpeg 3"},
      {m4a(atom("name", "x") + data_atom(kJpeg)), "none"},
      {m4a(be(8, 4) + "data"), "none"},
      {atom("free", "") + be(0, 4) + "moov" + kMoovBody, "image/jpeg 3"},
      {be(1, 4) + "moov" + be(16 + kMoovBody.size(), 8) + kMoovBody, "image/jpeg 3"},
      {be(1, 4) + "moov" + be(8, 8) + kMoovBody, "none"},
      {be(4, 4) + "moov" + std::string(20, '\0'), "none"},
      {be(0xFFFFFF00, 4) + "moov" + std::string(20, '\0'), "none"},
      {std::string(15, '\0'), "none"},
  };
  for (const auto& [bytes, expected] : cases)
    EXPECT_EQ(read_as("m4a", bytes), expected) << ::testing::PrintToString(bytes);

  std::string nested = atom("ilst", atom("covr", data_atom(kJpeg)));
  for (int depth = 0; depth < 8; ++depth) nested = atom("udta", nested);
  // moov, eight udta and ilst: the covr atom's range is walked at depth 10.
  EXPECT_EQ(read_as("mp4", atom("moov", nested)), "image/jpeg 3");
  // Two more udta levels put the same covr range at depth 12, beyond what the reader follows.
  EXPECT_EQ(read_as("mp4", atom("moov", atom("udta", atom("udta", nested)))), "none");
}

TEST(Readers, ReportAnInjectedReadErrorButNotAnEarlyEnd) {
  // The file header takes 12 bytes and the first chunk 12 more, so the tag chunk's header starts
  // at 24. Offset 26 falls inside that header: a file that ends there has no picture, while a read
  // error at the same place is reported.
  const std::string file = wav(chunk("fmt ", "0123", true) + chunk("id3 ", kFrontTag, true));
  MemoryArtworkFile cut(file.substr(0, 26));
  EXPECT_EQ(summary(read_picture_for_extension(cut, "wav")), "none");
  MemoryArtworkFile failing(file);
  failing.fail_reads_from = 26;
  EXPECT_EQ(summary(read_picture_for_extension(failing, "wav")), "error: Input/output error (os error 5)");
  // The slot wins even over a picture the reader found.
  MemoryArtworkFile late(m4a(data_atom(kPng)) + atom("free", "tail"));
  // The last two bytes lie in the trailing free atom, well behind the picture. The probe read
  // below hits them first, so the file already carries an error when the reader starts.
  late.fail_reads_from = late.length().value() - 2;
  std::array<char, 4> probe{};
  ASSERT_TRUE(late.seek(platform::SeekOrigin::End, -4));
  EXPECT_FALSE(late.read(probe));
  EXPECT_EQ(summary(read_picture_for_extension(late, "m4a")), "error: Input/output error (os error 5)");
  // An extension without a reader gives no picture, even if the bytes begin with a valid tag.
  EXPECT_EQ(read_as("ogg", kFrontTag), "none");
}

// Every prefix and many random corruptions of valid files: no crash, no read
// beyond the limits, whatever the bytes say.
TEST(Readers, SurviveTruncatedAndCorruptedFiles) {
  const std::pair<std::string, std::string> files[] = {
      {"mp3", kFrontTag},
      {"wav", wav(chunk("id3 ", kFrontTag, true))},
      {"aiff", aiff(chunk("ID3 ", kFrontTag, false))},
      {"flac", "fLaC" + flac_block(6, flac_picture(3, kJpeg), true)},
      {"m4a", m4a(data_atom(kPng))},
  };
  // The fixed seed makes every run damage the same bytes, so a failure can be repeated.
  std::mt19937 random(43);
  for (const auto& [extension, bytes] : files) {
    // The upper bound is included, so the empty file and the whole file are both tried.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      MemoryArtworkFile file(bytes.substr(0, cut));
      (void)read_picture_for_extension(file, extension);
    }
    for (int round = 0; round < 2000; ++round) {
      std::string damaged = bytes;
      // Overwrites one to four bytes. At least a quarter of them become 0xFF, which tends to
      // produce oversized lengths and invalid synchsafe sizes.
      for (int flips = 1 + int(random() % 4); flips > 0; --flips)
        damaged[random() % damaged.size()] = char(random() % 4 == 0 ? 0xFF : random());
      MemoryArtworkFile file(damaged);
      (void)read_picture_for_extension(file, extension);
      // The extra 10 bytes leave room for the ID3 header in front of a tag body of the largest
      // size.
      EXPECT_LE(file.largest_read, kMaxTagBytes + 10) << extension;
    }
  }
}

}  // namespace
}  // namespace quarnel
