#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dispatch/command_spec.h"
#include "core/dispatch/decoded_args.h"

namespace quarnel {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);

// Decodes the raw argument text by the command's keys, in order; the first
// failure is returned as its error text and later keys are not read.
std::optional<std::string> decode_args(const CommandSpec& spec, std::string_view args_json, bool bytes_payload,
                                       DecodedArgs& out);

}  // namespace quarnel
