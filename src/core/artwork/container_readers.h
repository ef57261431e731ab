#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/artwork/artwork_file.h"
#include "core/artwork/embedded_picture.h"
#include "core/records/result.h"

namespace quarnel {

// A reader's answer: a picture, no picture, or an error text.
using PictureRead = Result<std::optional<EmbeddedPicture>>;

inline constexpr std::uint32_t kMaxMp4Depth = 10;

// MP3 and AAC: the ID3v2 tag at the very start of the file.
PictureRead read_leading_id3_picture(ArtworkFile& file);
// WAV: the "id3 "/"ID3 " chunk of a RIFF WAVE file.
PictureRead read_wav_picture(ArtworkFile& file);
// AIFF and AIFC: the "ID3 " chunk of a FORM file.
PictureRead read_aiff_picture(ArtworkFile& file);
// FLAC: a leading ID3v2 tag, else the stream's PICTURE blocks.
PictureRead read_flac_picture(ArtworkFile& file);
// MP4 and M4A: the `covr` atom below moov/udta/meta/ilst.
PictureRead read_mp4_artwork(ArtworkFile& file);
PictureRead read_mp4_cover(ArtworkFile& file, std::uint64_t start, std::uint64_t end, std::uint32_t depth);

// The reader for a lower-case extension (no picture for any other), then the
// failure slot's text if a real I/O failure happened on the way.
PictureRead read_picture_for_extension(ArtworkFile& file, std::string_view extension);

}  // namespace quarnel
