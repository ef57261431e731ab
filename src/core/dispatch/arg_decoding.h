#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/dispatch/command_signature.h"
#include "core/dispatch/decoded_args.h"

namespace quarnel {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);

// The depth guard of argument texts: refuses a text nested deeper than the
// arguments ever are, before it is parsed ("recursion limit exceeded at line L column C").
std::optional<std::string> json_nesting_failure(std::string_view text);

// The JSON reader's failure without the library's own tag.
std::string json_parse_failure_text(const nlohmann::json::parse_error& error);

// Decodes the raw argument text by the command's keys, in order; the first
// failure is returned as its error text and later keys are not read.
std::optional<std::string> decode_args(const CommandSignature& signature, std::string_view args_json,
                                       bool bytes_payload, DecodedArgs& out);

}  // namespace quarnel
