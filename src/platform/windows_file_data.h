#pragma once

#include <cstdint>

namespace quarnel::platform {

// Rules over the numbers Windows reports for a file, kept apart from the calls so
// that every system builds and checks them.

// Whether a file with these attributes and reparse tag is a link that names
// another object (symbolic links, junctions, mounted volumes): a reparse point
// whose tag carries the name-surrogate bit.
bool is_name_surrogate(std::uint32_t attributes, std::uint32_t reparse_tag);

// A file time (100-nanosecond steps since 1601-01-01) as milliseconds since
// 1970-01-01, rounded down, so that earlier times are negative.
std::int64_t unix_ms_from_file_time(std::uint64_t ticks);

}  // namespace quarnel::platform
