#include "core/artwork/container_readers.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace quarnel {

namespace {

constexpr const char* kEndOfFile = "Fin de fichier inattendue";
constexpr std::uint8_t kFrontCover = 3;

using platform::SeekOrigin;

const PictureRead kNoPicture = std::optional<EmbeddedPicture>{};

std::optional<std::string> seek_to(ArtworkFile& file, std::uint64_t offset) {
  if (offset > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::string(kEndOfFile);
  auto moved = file.seek(SeekOrigin::Start, static_cast<std::int64_t>(offset));
  if (!moved) return moved.take_error();
  return std::nullopt;
}

// Fills the whole buffer; a file that ends first answers kEndOfFile.
std::optional<std::string> read_exact(ArtworkFile& file, std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    auto got = file.read(buffer.subspan(filled));
    if (!got) return got.take_error();
    if (*got == 0) return std::string(kEndOfFile);
    filled += *got;
  }
  return std::nullopt;
}

// `size` bytes read into a new buffer, taken only once the file is known to hold them.
Result<std::string> read_block(ArtworkFile& file, std::uint64_t size, std::uint64_t from, std::uint64_t length) {
  if (from > length || size > length - from) return failure(kEndOfFile);
  std::string block(static_cast<std::size_t>(size), '\0');
  if (auto error = read_exact(file, block)) return failure(std::move(*error));
  return block;
}

std::uint32_t big_endian(const char* bytes, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | std::uint8_t(bytes[i]);
  return value;
}

std::uint32_t little_endian32(const char* bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | std::uint8_t(bytes[i]);
  return value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool is(std::string_view bytes, std::string_view tag) { return bytes == tag; }

PictureRead from_tag(std::string_view tag) {
  auto picture = parse_id3v2_picture(as_bytes(tag));
  return std::optional<EmbeddedPicture>(std::move(picture));
}

struct ChunkWalk {
  std::string_view form;                    // "RIFF" or "FORM"
  std::array<std::string_view, 2> types;    // accepted form types
  std::array<std::string_view, 2> id3_ids;  // chunk ids holding an ID3 tag
  bool little_endian = false;
  bool zero_size_ends = false;  // WAV stops at an empty chunk, AIFF steps over it
  const char* too_large = "";
};

PictureRead walk_chunks(ArtworkFile& file, const ChunkWalk& walk) {
  if (auto error = seek_to(file, 0)) return failure(std::move(*error));
  std::array<char, 12> head{};
  if (auto error = read_exact(file, head)) return failure(std::move(*error));
  const std::string_view header(head.data(), head.size());
  if (header.substr(0, 4) != walk.form ||
      std::find(walk.types.begin(), walk.types.end(), header.substr(8, 4)) == walk.types.end())
    return kNoPicture;
  auto length = file.length();
  if (!length) return failure(length.take_error());

  for (std::uint64_t offset = 12; offset + 8 <= *length;) {
    if (auto error = seek_to(file, offset)) return failure(std::move(*error));
    std::array<char, 8> chunk{};
    if (read_exact(file, chunk)) return kNoPicture;
    const std::string_view id(chunk.data(), 4);
    const std::uint32_t size = walk.little_endian ? little_endian32(chunk.data() + 4) : big_endian(chunk.data() + 4, 4);
    if (std::find(walk.id3_ids.begin(), walk.id3_ids.end(), id) != walk.id3_ids.end()) {
      if (size > kMaxTagBytes) return failure(walk.too_large);
      auto body = read_block(file, size, offset + 8, *length);
      if (!body) return failure(body.take_error());
      auto picture = parse_id3v2_picture(as_bytes(*body));
      if (picture) return std::optional<EmbeddedPicture>(std::move(picture));
    }
    const std::uint64_t next = saturating_add(saturating_add(offset + 8, size), size % 2);
    if (walk.zero_size_ends ? next <= offset + 8 : next <= offset) return kNoPicture;
    offset = next;
  }
  return kNoPicture;
}

// One FLAC PICTURE block to its picture, if every field fits and the data is an image.
std::optional<EmbeddedPicture> flac_picture_block(std::string_view block) {
  std::size_t at = 0;
  auto next_u32 = [&](std::uint32_t& out) {
    if (block.size() - at < 4) return false;
    out = big_endian(block.data() + at, 4);
    at += 4;
    return true;
  };
  auto skip = [&](std::uint32_t bytes) {
    if (block.size() - at < bytes) return false;
    at += bytes;
    return true;
  };
  std::uint32_t kind = 0, mime_length = 0, description_length = 0, unused = 0, data_length = 0;
  if (!next_u32(kind) || !next_u32(mime_length) || mime_length > 1024 || !skip(mime_length)) return std::nullopt;
  if (!next_u32(description_length) || description_length > kMaxTagBytes || !skip(description_length))
    return std::nullopt;
  for (int i = 0; i < 4; ++i)
    if (!next_u32(unused)) return std::nullopt;
  if (!next_u32(data_length) || data_length == 0 || data_length > kMaxPictureBytes || block.size() - at < data_length)
    return std::nullopt;
  const std::string_view data = block.substr(at, data_length);
  auto mime = sniff_image_mime(as_bytes(data));
  if (!mime) return std::nullopt;
  return EmbeddedPicture{std::string(data), std::move(*mime),
                         static_cast<std::uint8_t>(std::min<std::uint32_t>(kind, 255))};
}

PictureRead read_flac_blocks(ArtworkFile& file, std::uint64_t position, std::uint64_t length) {
  PictureChoice choice;
  for (;;) {
    std::array<char, 4> header{};
    if (read_exact(file, header)) break;
    position += 4;
    const bool last = std::uint8_t(header[0]) & 0x80;
    const std::uint32_t type = std::uint8_t(header[0]) & 0x7F;
    const std::uint32_t size = big_endian(header.data() + 1, 3);
    if (type == 6) {
      auto block = read_block(file, size, position, length);
      if (!block) return failure(block.take_error());
      auto picture = flac_picture_block(*block);
      if (picture && choice.offer(std::move(*picture))) break;
    } else if (auto skipped = file.seek(SeekOrigin::Current, size); !skipped) {
      return failure(skipped.take_error());
    }
    position += size;
    if (last) break;
  }
  return std::move(choice.best);
}

}  // namespace

PictureRead read_leading_id3_picture(ArtworkFile& file) {
  if (auto error = seek_to(file, 0)) return failure(std::move(*error));
  std::string tag(10, '\0');
  if (read_exact(file, tag)) return kNoPicture;
  if (tag.compare(0, 3, "ID3") != 0) return kNoPicture;
  const auto size = id3_header_size(as_bytes(tag));
  if (!size) return failure("Tag ID3 invalide");
  if (*size > kMaxTagBytes) return failure("Tag ID3 trop volumineux");
  tag.resize(10 + std::size_t(*size));
  if (auto error = read_exact(file, std::span<char>(tag).subspan(10))) return failure(std::move(*error));
  return from_tag(tag);
}

PictureRead read_wav_picture(ArtworkFile& file) {
  return walk_chunks(file, {"RIFF", {"WAVE", "WAVE"}, {"id3 ", "ID3 "}, true, true, "Chunk ID3 WAV trop volumineux"});
}

PictureRead read_aiff_picture(ArtworkFile& file) {
  return walk_chunks(file,
                     {"FORM", {"AIFF", "AIFC"}, {"ID3 ", "ID3 "}, false, false, "Chunk ID3 AIFF trop volumineux"});
}

PictureRead read_flac_picture(ArtworkFile& file) {
  if (auto error = seek_to(file, 0)) return failure(std::move(*error));
  auto length = file.length();
  if (!length) return failure(length.take_error());
  std::string head(10, '\0');
  const bool head_read = !read_exact(file, head);
  const auto tag_size = head_read ? id3_header_size(as_bytes(head)) : std::nullopt;

  std::uint64_t stream = 0;
  if (tag_size && *tag_size <= kMaxTagBytes) {
    if (auto error = seek_to(file, 0)) return failure(std::move(*error));
    auto tag = read_block(file, 10 + std::uint64_t(*tag_size), 0, *length);
    if (!tag) return failure(tag.take_error());
    if (auto picture = parse_id3v2_picture(as_bytes(*tag))) return std::optional<EmbeddedPicture>(std::move(picture));
    if (*length < std::uint64_t(*tag_size) + 14) return kNoPicture;
    stream = std::uint64_t(*tag_size) + 10;
  } else if (*length <= 3) {
    return kNoPicture;
  }

  if (auto error = seek_to(file, stream)) return failure(std::move(*error));
  std::array<char, 4> magic{};
  if (auto error = read_exact(file, magic)) return failure(std::move(*error));
  if (std::string_view(magic.data(), 4) != "fLaC") return kNoPicture;
  return read_flac_blocks(file, stream + 4, *length);
}

PictureRead read_mp4_artwork(ArtworkFile& file) {
  auto length = file.length();
  if (!length) return failure(length.take_error());
  if (*length <= 15) return kNoPicture;
  return read_mp4_cover(file, 0, *length, 0);
}

namespace {

// The children of a `covr` atom: the first `data` child holding an image.
PictureRead read_covr(ArtworkFile& file, std::uint64_t start, std::uint64_t end) {
  for (std::uint64_t child = start; child + 8 <= end;) {
    if (auto error = seek_to(file, child)) return failure(std::move(*error));
    std::array<char, 8> header{};
    if (read_exact(file, header)) return kNoPicture;
    const std::uint64_t size = big_endian(header.data(), 4);
    if (size < 16 || size > end - child) return kNoPicture;
    const std::uint64_t payload = size - 16;
    if (std::string_view(header.data() + 4, 4) == "data" && payload >= 1 && payload <= kMaxPictureBytes) {
      if (auto error = seek_to(file, child + 16)) return failure(std::move(*error));
      auto data = read_block(file, payload, child + 16, end);
      if (!data) return failure(data.take_error());
      auto mime = data->size() >= 3 ? sniff_image_mime(as_bytes(*data)) : std::nullopt;
      if (mime) return std::optional<EmbeddedPicture>(EmbeddedPicture{std::move(*data), std::move(*mime), kFrontCover});
    }
    child += size;
  }
  return kNoPicture;
}

}  // namespace

PictureRead read_mp4_cover(ArtworkFile& file, std::uint64_t start, std::uint64_t end, std::uint32_t depth) {
  if (depth > kMaxMp4Depth) return kNoPicture;
  while (start + 8 <= end) {
    if (auto error = seek_to(file, start)) return failure(std::move(*error));
    std::array<char, 8> header{};
    if (read_exact(file, header)) return kNoPicture;
    std::uint64_t size = big_endian(header.data(), 4);
    std::uint64_t header_size = 8;
    if (size == 1) {
      std::array<char, 8> large{};
      if (auto error = read_exact(file, large)) return failure(std::move(*error));
      size = (std::uint64_t(big_endian(large.data(), 4)) << 32) | big_endian(large.data() + 4, 4);
      header_size = 16;
    } else if (size == 0) {
      size = end - start;
    }
    if (size < header_size || size > end - start) return kNoPicture;

    const std::string_view type(header.data() + 4, 4);
    const std::uint64_t body = start + header_size;
    const std::uint64_t atom_end = start + size;
    PictureRead found = kNoPicture;
    if (is(type, "moov") || is(type, "udta") || is(type, "ilst")) {
      found = read_mp4_cover(file, body, atom_end, depth + 1);
    } else if (is(type, "meta") && body + 4 <= atom_end) {
      found = read_mp4_cover(file, body + 4, atom_end, depth + 1);
    } else if (is(type, "covr")) {
      found = read_covr(file, body, atom_end);
    }
    if (!found || *found) return found;
    start = atom_end;
  }
  return kNoPicture;
}

PictureRead read_picture_for_extension(ArtworkFile& file, std::string_view extension) {
  PictureRead answer = kNoPicture;
  if (extension == "mp3" || extension == "aac") answer = read_leading_id3_picture(file);
  else if (extension == "wav" || extension == "wave") answer = read_wav_picture(file);
  else if (extension == "aif" || extension == "aiff" || extension == "aifc") answer = read_aiff_picture(file);
  else if (extension == "flac") answer = read_flac_picture(file);
  else if (extension == "m4a" || extension == "mp4") answer = read_mp4_artwork(file);
  if (auto slot = file.failure_slot()) return failure(std::move(*slot));
  return answer;
}

}  // namespace quarnel
