/*
 * Builds small audio containers as byte strings and serves them through an in-memory ArtworkFile.
 * The builders nest from the inside out: a picture body goes into a frame, block or atom, and that
 * into a tag, chunk list or whole file. Each level computes its size field from the body it
 * receives, so a finished string is consistent unless a caller overrides a size. The file class
 * then replays such bytes with seeks, short reads and failures on demand.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/artwork/artwork_file.h"

// Small builders of the containers the cover readers walk, and an in-memory file
// whose reads a test can fail.
namespace quarnel::testing_support {

// Each sample has a format's opening signature followed by plain text, so it can be recognised by
// its first bytes but not decoded as an image.
inline const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg body";
inline const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "png body";
inline const std::string kGif = "GIF89a gif body";

inline std::string be(std::uint64_t value, int width) {
  std::string out(width, '\0');
  // Fills from the last byte backwards: 300 in 4 bytes gives 00 00 01 2C. Bits that do not fit the
  // width are dropped.
  for (int i = width; i-- > 0; value >>= 8) out[i] = char(value & 0xFF);
  return out;
}
inline std::string le32(std::uint64_t value) {
  std::string out = be(value, 4);
  return {out.rbegin(), out.rend()};
}
inline std::string synchsafe(std::uint64_t value) {
  std::string out(4, '\0');
  // Only seven bits go into each byte, leaving the top bit clear: 300 is 2 * 128 + 44, written 00
  // 00 02 2C. Four bytes hold values below 2^28.
  for (int i = 4; i-- > 0; value >>= 7) out[i] = char(value & 0x7F);
  return out;
}

// An APIC body (versions 3 and 4): encoding, MIME, type, description, data.
inline std::string apic(std::uint8_t kind, const std::string& data, std::string_view mime = "image/jpeg",
                        std::uint8_t encoding = 0, const std::string& description = std::string("\0", 1)) {
  // The explicit length of 1 is needed because a bare "\0" literal makes an empty string. A caller
  // that passes a description must include its terminator.
  return std::string(1, char(encoding)) + std::string(mime) + std::string("\0", 1) + char(kind) + description + data;
}

// A version 3 or 4 frame; `size_bytes` overrides the written size field.
inline std::string frame(std::string_view id, const std::string& body, int version,
                         std::optional<std::string> size_bytes = std::nullopt, char format_flags = 0) {
  // Version 4 sizes are synchsafe and version 3 sizes plain: a 200-byte body is written 00 00 01
  // 48 or 00 00 00 C8.
  const std::string size = size_bytes ? *size_bytes : version == 4 ? synchsafe(body.size()) : be(body.size(), 4);
  return std::string(id) + size + '\0' + format_flags + body;
}

inline std::string id3_tag(int version, const std::string& frames, std::uint8_t flags = 0) {
  // The tag size is synchsafe in both versions and leaves out the 10-byte header.
  return std::string("ID3") + char(version) + '\0' + char(flags) + synchsafe(frames.size()) + frames;
}

inline std::string chunk(std::string_view id, const std::string& body, bool little_endian) {
  std::string out = std::string(id) + (little_endian ? le32(body.size()) : be(body.size(), 4)) + body;
  // An odd body gets a padding byte that the size does not count: 5 bytes are recorded as 5 but
  // take up 6 after the 8-byte header.
  if (body.size() % 2) out += '\0';
  return out;
}
// The extra 4 covers the "WAVE" type, which the outer size includes along with the chunks.
inline std::string wav(const std::string& chunks) { return "RIFF" + le32(chunks.size() + 4) + "WAVE" + chunks; }
inline std::string aiff(const std::string& chunks) { return "FORM" + be(chunks.size() + 4, 4) + "AIFF" + chunks; }

inline std::string flac_picture(std::uint32_t kind, const std::string& data) {
  // The 10 is the length of "image/jpeg"; changing that text means changing the number too.
  return be(kind, 4) + be(10, 4) + "image/jpeg" + be(0, 4) + be(1, 4) + be(1, 4) + be(24, 4) + be(0, 4) +
         be(data.size(), 4) + data;
}
inline std::string flac_block(std::uint8_t type, const std::string& body, bool last) {
  // The top bit marks the last block and shares a byte with the type, so type 6 as last block is
  // written 0x86. The size has only three bytes.
  return std::string(1, char(type | (last ? 0x80 : 0))) + be(body.size(), 3) + body;
}

inline std::string atom(std::string_view type, const std::string& body) {
  // Unlike a chunk, an atom counts its own 8-byte header, so an empty one has size 8.
  return be(body.size() + 8, 4) + std::string(type) + body;
}
inline std::string data_atom(const std::string& payload) { return atom("data", be(13, 4) + be(0, 4) + payload); }
// moov/udta/meta/ilst/covr around the `covr` children.
inline std::string m4a(const std::string& covr_children) {
  const std::string ilst = atom("ilst", atom("covr", covr_children));
  // The meta atom has four bytes ahead of its children, which a reader must skip before looking
  // for the next atom.
  return atom("ftyp", "M4A 0000") + atom("moov", atom("udta", atom("meta", be(0, 4) + atom("hdlr", "") + ilst)));
}

// An audio file in memory. `fail_reads_from` makes any read reaching that offset
// fail like a bad disk sector, and the failure lands in the slot.
class MemoryArtworkFile final : public ArtworkFile {
 public:
  explicit MemoryArtworkFile(std::string bytes) : bytes_(std::move(bytes)), length_(bytes_.size()) {}
  // A sparse file: `head`, zeros, then `tail` ending the file at `tail_at` + its size.
  MemoryArtworkFile(std::string head, std::uint64_t tail_at, std::string tail)
      : bytes_(std::move(head)), length_(tail_at + tail.size()), tail_(std::move(tail)), tail_at_(tail_at) {}
  std::optional<std::uint64_t> fail_reads_from;
  // Records the size asked for, not the bytes returned, and includes reads that fail.
  std::size_t largest_read = 0;

  Result<std::uint64_t> length() override { return length_; }
  Result<std::uint64_t> seek(platform::SeekOrigin origin, std::int64_t offset) override {
    const std::int64_t base = origin == platform::SeekOrigin::Start ? 0
                              : origin == platform::SeekOrigin::End ? std::int64_t(length_)
                                                                    : std::int64_t(position_);
    // Only a position before the start fails, and the old position is kept. Seeking past the end
    // is allowed; a read there returns 0 bytes.
    if (base + offset < 0) return remember("Invalid argument (os error 22)");
    position_ = std::uint64_t(base + offset);
    return position_;
  }
  Result<std::size_t> read(std::span<char> buffer) override {
    largest_read = std::max(largest_read, buffer.size());
    // Tests the whole requested buffer before looking at the file's end. With a failure offset of
    // 100 and position 90, a read of 10 succeeds and one of 11 fails without moving the position.
    if (fail_reads_from && position_ + buffer.size() > *fail_reads_from)
      return remember("Input/output error (os error 5)");
    if (position_ >= length_) return std::size_t{0};
    const std::size_t got = std::size_t(std::min<std::uint64_t>(buffer.size(), length_ - position_));
    for (std::size_t i = 0; i < got; ++i) buffer[i] = byte_at(position_ + i);
    position_ += got;
    return got;
  }
  // Holds the latest failure; later successful calls do not clear it.
  std::optional<std::string> failure_slot() const override { return slot_; }

 private:
  Failure<std::string> remember(std::string text) {
    slot_ = text;
    return failure(std::move(text));
  }
  char byte_at(std::uint64_t at) const {
    if (at < bytes_.size()) return bytes_[std::size_t(at)];
    if (at >= tail_at_ && at - tail_at_ < tail_.size()) return tail_[std::size_t(at - tail_at_)];
    // The gap between head and tail is computed, not stored, so a file of many gigabytes needs
    // memory for its two ends only.
    return '\0';
  }
  // Members are initialised in this order, which the constructors rely on: length_ is computed
  // from bytes_ once that is filled, and from the tail argument before it is moved into tail_.
  std::string bytes_;
  std::uint64_t length_;
  std::string tail_;
  std::uint64_t tail_at_ = 0;
  std::uint64_t position_ = 0;
  std::optional<std::string> slot_;
};

}  // namespace quarnel::testing_support
