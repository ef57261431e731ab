#pragma once

#include <string>

#include "core/records/stored_records.h"

namespace quarnel {

// Compact JSON of the index file's two records, keys in their fixed order; a
// manifest leaves out "pending_paths" when it is empty.
std::string envelope_text(const Envelope& envelope);
std::string manifest_text(const Manifest& manifest);

}  // namespace quarnel
