/*
 * Feeds hand-built ID3v2 tags and APIC frames to the picture parser and compares what it picks.
 * The cases go from the leading bytes of an image, through the ranking of picture kinds, to whole
 * tags of versions 2, 3 and 4 and then single frames. A picture counts only if its frame can be
 * read to the end and its data is a known image format. Damaged input must give no picture, not an
 * exception.
 */
#include "core/artwork/embedded_picture.h"

#include <gtest/gtest.h>

#include "support/artwork_bytes.h"

namespace quarnel {
namespace {

using namespace testing_support;

// Folds MIME type, kind number and raw data into one string, so a single comparison covers the
// whole picture; "none" stands for no picture.
std::string picture_summary(const std::string& tag) {
  auto picture = parse_id3v2_picture(as_bytes(tag));
  if (!picture) return "none";
  return picture->mime + " " + std::to_string(picture->kind) + " " + picture->data;
}

TEST(SniffImageMime, KnowsFourFormatsFromTheirLeadingBytes) {
  // The cut signatures show that a partial match is refused: two JPEG bytes, seven of the eight
  // PNG bytes, GIF89 without its last letter. RIFF alone is not enough either, as WAVE at offset 8
  // is not WEBP. Explicit lengths keep the zero bytes in the strings.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {kJpeg, "image/jpeg"},
      {std::string("\xFF\xD8", 2), std::nullopt},
      {kPng, "image/png"},
      {std::string("\x89PNG\r\n\x1a", 7), std::nullopt},
      {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
      {std::string("RIFF\0\0\0\0WAVEfmt ", 16), std::nullopt},
      {"GIF87a", "image/gif"},
      {"GIF89", std::nullopt},
      {"BM bitmap", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [bytes, mime] : cases) EXPECT_EQ(sniff_image_mime(as_bytes(bytes)), mime) << bytes;
}

// Kind 3 beats 4, 4 beats 0, and 0 beats 5. Kinds of equal weight do not outrank each other, so
// the picture found first stays.
TEST(PictureKindOutranks, FollowsTheWeightTable) {
  EXPECT_TRUE(picture_kind_outranks(3, 4));
  EXPECT_TRUE(picture_kind_outranks(4, 0));
  EXPECT_TRUE(picture_kind_outranks(0, 5));
  EXPECT_TRUE(picture_kind_outranks(7, 13));
  EXPECT_TRUE(picture_kind_outranks(200, 1));
  EXPECT_FALSE(picture_kind_outranks(8, 0));
  EXPECT_FALSE(picture_kind_outranks(5, 6));
  EXPECT_FALSE(picture_kind_outranks(13, 255));
}

TEST(ParseId3v2Picture, ChoosesTheBestPictureOfTheTag) {
  const std::string back = frame("APIC", apic(4, kJpeg + "back"), 3);
  const std::string front = frame("APIC", apic(3, kPng + "front"), 3);
  const std::string other = frame("APIC", apic(0, kJpeg + "other"), 3);
  const std::string artist = frame("APIC", apic(8, kJpeg + "artist"), 3);
  const std::string leaflet = frame("APIC", apic(5, kGif + "first"), 4);
  const std::string media = frame("APIC", apic(6, kGif + "second"), 4);
  const std::string text = frame("TIT2", std::string("\0title", 6), 3);
  // The front cover wins from third place, after a text frame and the back cover, so frame order
  // matters only between equals, as with kinds 5 and 6 below.
  EXPECT_EQ(picture_summary(id3_tag(3, text + back + front + other)), "image/png 3 " + kPng + "front");
  EXPECT_EQ(picture_summary(id3_tag(3, other + artist)), "image/jpeg 0 " + kJpeg + "other");
  EXPECT_EQ(picture_summary(id3_tag(3, artist + other)), "image/jpeg 0 " + kJpeg + "other");
  EXPECT_EQ(picture_summary(id3_tag(4, leaflet + media)), "image/gif 5 " + kGif + "first");
  // Version 2: 3-byte ids and sizes, a 3-byte image format instead of a MIME string.
  const std::string pic = std::string("\0JPG\x03\0", 6) + kJpeg;
  EXPECT_EQ(picture_summary(id3_tag(2, "PIC" + be(pic.size(), 3) + pic)), "image/jpeg 3 " + kJpeg);
  // A declared size of zero yields nothing, even though picture bytes follow.
  EXPECT_EQ(picture_summary(id3_tag(2, "PIC" + be(0, 3) + pic)), "none");
}

// Version 4 sizes carry seven bits per byte, so 0x80 is not valid in one. The error also discards
// the good picture read before it. As a plain version 3 number the same bytes are 0x8010, or
// 32784.
TEST(ParseId3v2Picture, AVersion4SizeByteOfHighBitEndsTheWholeParse) {
  const std::string good = frame("APIC", apic(4, kJpeg), 4);
  const std::string bad = frame("APIC", apic(3, kJpeg), 4, std::string("\0\0\x80\x10", 4));
  EXPECT_EQ(picture_summary(id3_tag(4, good + bad)), "none");
  // Version 3 sizes are plain big-endian: the same bytes only end the walk.
  EXPECT_EQ(picture_summary(id3_tag(3, frame("APIC", apic(4, kJpeg), 3) + bad)), "image/jpeg 4 " + kJpeg);
}

TEST(ParseId3v2Picture, RemovesUnsynchronisationFromTagOrFrame) {
  // Undoing unsynchronisation turns each FF 00 into FF, so the five added bytes FF 00 01 FF 00
  // become the three bytes FF 01 FF.
  const std::string data = kJpeg + std::string("\xFF\x00\x01\xFF\x00", 5);
  const std::string undone = kJpeg + std::string("\xFF\x01\xFF", 3);
  // Tag-wide: frame sizes count the bytes once the pairs are gone.
  const std::string stored = std::string("APIC") + be(apic(3, undone).size(), 4) + std::string(2, '\0') + apic(3, data);
  EXPECT_EQ(picture_summary(id3_tag(3, stored, 0x80)), "image/jpeg 3 " + undone);
  EXPECT_EQ(picture_summary(id3_tag(4, frame("APIC", apic(3, data), 4, std::nullopt, 0x02))), "image/jpeg 3 " + undone);
  // Without the frame flag the FF 00 pairs are ordinary data and must survive.
  EXPECT_EQ(picture_summary(id3_tag(4, frame("APIC", apic(3, data), 4))), "image/jpeg 3 " + data);
}

TEST(ParseId3v2Picture, SkipsExtendedHeadersAndRefusesOnesThatOverrun) {
  const std::string pictures = frame("APIC", apic(3, kJpeg), 3);
  // A version 3 extended header size leaves out its own four bytes, so 6 is followed by six more.
  // In version 4 it includes them, so 6 is followed by just two.
  EXPECT_EQ(picture_summary(id3_tag(3, be(6, 4) + std::string(6, '\0') + pictures, 0x40)), "image/jpeg 3 " + kJpeg);
  EXPECT_EQ(picture_summary(id3_tag(4, synchsafe(6) + std::string(2, '\0') + frame("APIC", apic(3, kJpeg), 4), 0x40)),
            "image/jpeg 3 " + kJpeg);
  EXPECT_EQ(picture_summary(id3_tag(3, be(0xFFFFFFF0, 4) + pictures, 0x40)), "none");
  EXPECT_EQ(picture_summary(id3_tag(4, "\x7F\x7F\x7F\x7F" + pictures, 0x40)), "none");
}

TEST(ParseId3v2Picture, HostileTagsYieldNoPicture) {
  const std::string good = id3_tag(3, frame("APIC", apic(3, kJpeg), 3));
  std::string bad_version = good;
  // Byte 3 of the tag header is the major version, and bytes 6 to 9 hold the tag size.
  bad_version[3] = 5;
  std::string huge_declared = good;
  huge_declared.replace(6, 4, synchsafe(0x0FFFFFFF));
  const std::string cases[] = {
      "",
      "ID3",
      bad_version,
      huge_declared,
      good.substr(0, good.size() - 1),
      id3_tag(3, frame("APIC", apic(3, kJpeg), 3, be(0xFFFFFFFF, 4))),
      id3_tag(3, std::string("APIC") + be(0, 4) + "\0\0" + apic(3, kJpeg)),
      id3_tag(3, std::string(10, '\0') + frame("APIC", apic(3, kJpeg), 3)),
      id3_tag(3, frame("APIC", "\0image/jpeg", 3)),
      id3_tag(3, frame("APIC", std::string("\0image/jpeg\0\x03", 13) + "no terminator" + kJpeg, 3)),
      id3_tag(3, frame("APIC", apic(3, "not an image at all"), 3)),
  };
  // PrintToString escapes the binary bytes, so a failing tag can be read in the output.
  for (const auto& tag : cases) EXPECT_EQ(picture_summary(tag), "none") << ::testing::PrintToString(tag);
}

TEST(ParseApicFrame, ReadsTheTypeAfterTheMimeAndSniffsTheData) {
  // The frame claims PNG but holds JPEG data; the sniffed type wins.
  const auto declared_png = parse_apic_frame(as_bytes(apic(4, kJpeg, "image/png")), false);
  ASSERT_TRUE(declared_png);
  EXPECT_EQ(declared_png->mime, "image/jpeg");
  EXPECT_EQ(declared_png->kind, 4);
  // UTF-16: 00 00 at an odd distance is not the terminator; the pair at 2-3 is.
  const std::string odd_zeroes = std::string("\x41\x00\x00\x42\x00\x00", 6);
  const auto utf16 = parse_apic_frame(as_bytes(apic(3, kJpeg, "image/jpeg", 1, odd_zeroes)), false);
  ASSERT_TRUE(utf16);
  EXPECT_EQ(utf16->data, kJpeg);
  // With only the odd pair, the description never ends: no picture.
  EXPECT_FALSE(parse_apic_frame(as_bytes(apic(3, kJpeg, "image/jpeg", 2, std::string("\x41\x00\x00\x42", 4))), false));
  EXPECT_FALSE(parse_apic_frame(as_bytes(std::string("\0im\0\x03", 5)), false));
  EXPECT_FALSE(parse_apic_frame(as_bytes(apic(3, "")), false));
}

TEST(ParseApicFrame, RefusesPicturesAboveSixteenMebibytes) {
  std::string large = kJpeg;
  // The limit itself is accepted and one byte more is refused. Growing from kJpeg keeps the image
  // signature, so only the size can cause the refusal.
  large.resize(kMaxPictureBytes, 'x');
  EXPECT_TRUE(parse_apic_frame(as_bytes(apic(3, large)), false));
  large.push_back('x');
  EXPECT_FALSE(parse_apic_frame(as_bytes(apic(3, large)), false));
}

}  // namespace
}  // namespace quarnel
