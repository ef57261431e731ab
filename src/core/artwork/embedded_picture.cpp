#include "core/artwork/embedded_picture.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quarnel {

namespace {

constexpr std::array<std::uint8_t, 13> kKindWeights = {75, 10, 10, 100, 85, 65, 65, 55, 55, 55, 55, 55, 55};
constexpr std::uint8_t kOtherKindWeight = 40;
constexpr std::uint8_t kFrontCover = 3;

std::uint8_t kind_weight(std::uint32_t kind) {
  return kind < kKindWeights.size() ? kKindWeights[kind] : kOtherKindWeight;
}

bool starts_with(Bytes data, std::string_view prefix, std::size_t at = 0) {
  return data.size() >= at + prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin() + at,
                                                         [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
}

std::uint32_t big_endian(Bytes data, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | data[at + i];
  return value;
}

std::optional<std::uint32_t> synchsafe(Bytes data, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (data[at + i] >= 0x80) return std::nullopt;
    value = (value << 7) | data[at + i];
  }
  return value;
}

// Every FF 00 pair keeps its FF and loses its 00.
std::vector<std::uint8_t> deunsynchronised(Bytes data) {
  std::vector<std::uint8_t> out;
  out.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    out.push_back(data[i]);
    if (data[i] == 0xFF && i + 1 < data.size() && data[i + 1] == 0x00) ++i;
  }
  return out;
}

// The offset just past the description's terminator, or nothing when it has none.
std::optional<std::size_t> past_description(Bytes frame, std::size_t start, std::uint8_t encoding) {
  if (encoding == 1 || encoding == 2) {
    for (std::size_t i = start; i + 1 < frame.size(); i += 2)
      if (frame[i] == 0 && frame[i + 1] == 0) return i + 2;
    return std::nullopt;
  }
  for (std::size_t i = start; i < frame.size(); ++i)
    if (frame[i] == 0) return i + 1;
  return std::nullopt;
}

// The offset where frames begin, past an extended header; nothing when it overruns.
std::optional<std::size_t> frames_start(Bytes body, std::uint8_t version, std::uint8_t flags) {
  if (version < 3 || !(flags & 0x40) || body.size() <= 3) return 0;
  std::uint64_t skip = 0;
  if (version == 3) {
    skip = std::uint64_t(big_endian(body, 0, 4)) + 4;
  } else {
    auto size = synchsafe(body, 0);
    if (!size) return std::nullopt;
    skip = *size;
  }
  if (skip > body.size()) return std::nullopt;
  return static_cast<std::size_t>(skip);
}

}  // namespace

std::optional<std::string> sniff_image_mime(Bytes data) {
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return "image/jpeg";
  if (starts_with(data, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (data.size() >= 12 && starts_with(data, "RIFF") && starts_with(data, "WEBP", 8)) return "image/webp";
  if (starts_with(data, "GIF87a") || starts_with(data, "GIF89a")) return "image/gif";
  return std::nullopt;
}

bool picture_kind_outranks(std::uint32_t a, std::uint32_t b) { return kind_weight(a) > kind_weight(b); }

bool PictureChoice::offer(EmbeddedPicture picture) {
  if (picture.kind == kFrontCover) {
    best = std::move(picture);
    return true;
  }
  if (!best || picture_kind_outranks(picture.kind, best->kind)) best = std::move(picture);
  return false;
}

std::optional<std::uint32_t> id3_header_size(Bytes header) {
  if (header.size() < 10 || !starts_with(header, "ID3")) return std::nullopt;
  return synchsafe(header, 6);
}

std::optional<EmbeddedPicture> parse_apic_frame(Bytes frame, bool version_2) {
  if (frame.size() < 6) return std::nullopt;
  const std::uint8_t encoding = frame[0];
  std::size_t type_at = 4;
  if (!version_2) {
    const auto mime_end = std::find(frame.begin() + 1, frame.end(), 0);
    if (mime_end == frame.end() || mime_end + 1 == frame.end()) return std::nullopt;
    type_at = static_cast<std::size_t>(mime_end - frame.begin()) + 1;
  }
  const auto data_at = past_description(frame, type_at + 1, encoding);
  if (!data_at) return std::nullopt;
  const Bytes data = frame.subspan(*data_at);
  if (data.empty() || data.size() > kMaxPictureBytes) return std::nullopt;
  auto mime = sniff_image_mime(data);
  if (!mime) return std::nullopt;
  return EmbeddedPicture{std::string(data.begin(), data.end()), std::move(*mime), frame[type_at]};
}

std::optional<EmbeddedPicture> parse_id3v2_picture(Bytes tag) {
  const auto size = id3_header_size(tag);
  if (!size || *size == 0 || *size > kMaxTagBytes || tag.size() < 10 + std::size_t(*size)) return std::nullopt;
  const std::uint8_t version = tag[3];
  const std::uint8_t flags = tag[5];
  if (version < 2 || version > 4) return std::nullopt;

  std::vector<std::uint8_t> unsynchronised;
  Bytes body = tag.subspan(10, *size);
  if (flags & 0x80) {
    unsynchronised = deunsynchronised(body);
    body = unsynchronised;
  }
  const auto start = frames_start(body, version, flags);
  if (!start) return std::nullopt;

  const std::size_t header = version == 2 ? 6 : 10;
  PictureChoice choice;
  for (std::size_t at = *start; at + header <= body.size();) {
    const Bytes id = body.subspan(at, version == 2 ? 3 : 4);
    if (std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; })) break;
    std::uint32_t frame_size = 0;
    if (version == 2) {
      frame_size = big_endian(body, at + 3, 3);
      if (frame_size == 0) break;
    } else if (version == 3) {
      frame_size = big_endian(body, at + 4, 4);
    } else {
      auto v4_size = synchsafe(body, at + 4);
      if (!v4_size) return std::nullopt;
      frame_size = *v4_size;
    }
    if (frame_size == 0 || frame_size > kMaxTagBytes || at + header + frame_size > body.size()) break;

    Bytes frame = body.subspan(at + header, frame_size);
    const bool frame_unsynchronised = version == 4 && (body[at + 9] & 0x02);
    at += header + frame_size;
    const bool picture_frame = version == 2 ? starts_with(id, "PIC") : starts_with(id, "APIC");
    if (!picture_frame) continue;
    std::vector<std::uint8_t> frame_copy;
    if (frame_unsynchronised) {
      frame_copy = deunsynchronised(frame);
      frame = frame_copy;
    }
    auto picture = parse_apic_frame(frame, version == 2);
    if (picture && choice.offer(std::move(*picture))) break;
  }
  return std::move(choice.best);
}

}  // namespace quarnel
