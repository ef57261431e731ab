#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarnel {

// Largest tag, ID3 chunk, frame or FLAC description the readers take into memory.
inline constexpr std::size_t kMaxTagBytes = 0x2000000;
// Largest picture the readers answer (and the cache serves).
inline constexpr std::size_t kMaxPictureBytes = 0x1000000;

// A cover found inside an audio file. `mime` is the type sniffed from the bytes,
// never the one the file declares; `kind` is the ID3/FLAC picture type (3: front cover).
struct EmbeddedPicture {
  std::string data;
  std::string mime;
  std::uint8_t kind = 3;
};

using Bytes = std::span<const std::uint8_t>;

inline Bytes as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// "image/jpeg", "image/png", "image/webp" or "image/gif" from the leading bytes.
std::optional<std::string> sniff_image_mime(Bytes data);

// Whether a picture of type `a` is a better cover than one of type `b`.
bool picture_kind_outranks(std::uint32_t a, std::uint32_t b);

// Keeps the best of several pictures: a front cover at once, else the first one
// unless a later one outranks it.
struct PictureChoice {
  std::optional<EmbeddedPicture> best;
  // True when the walk may stop: a front cover was found.
  bool offer(EmbeddedPicture picture);
};

// A whole ID3v2 tag (header included) to the cover it carries, if any.
std::optional<EmbeddedPicture> parse_id3v2_picture(Bytes tag);

// The body of an APIC frame (or a version 2 PIC frame) to its picture, if valid.
std::optional<EmbeddedPicture> parse_apic_frame(Bytes frame, bool version_2);

// The synchsafe size of an ID3v2 header: nothing when the 10 bytes are not "ID3"
// with four size bytes below 0x80.
std::optional<std::uint32_t> id3_header_size(Bytes header);

}  // namespace quarnel
