#include "core/dispatch/arg_decoding.h"

#include <nlohmann/json.hpp>

#include "core/dispatch/quick_json.h"
#include "core/records/value_texts.h"

namespace quarnel {
namespace {

using nlohmann::json;

std::string type_error(const json& found, std::string_view wanted) {
  return "invalid type: " + records::found_value_text(found) + ", expected " + std::string(wanted);
}

bool is_optional(ArgKind kind) { return kind == ArgKind::OptionalText || kind == ArgKind::OptionalBoolean; }

// The reason a present value does not fit the kind, or nullopt when it fits.
std::optional<std::string> misfit(ArgKind kind, const json& value) {
  if (is_optional(kind) && value.is_null()) return std::nullopt;
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::OptionalText:
      if (!value.is_string()) return type_error(value, "a string");
      return std::nullopt;
    case ArgKind::Boolean:
    case ArgKind::OptionalBoolean:
      if (!value.is_boolean()) return type_error(value, "a boolean");
      return std::nullopt;
    case ArgKind::TextList:
      if (!value.is_array()) return type_error(value, "a sequence");
      for (const auto& item : value)
        if (!item.is_string()) return type_error(item, "a string");
      return std::nullopt;
    case ArgKind::RecordList:
      // The elements follow their owner's reading rules, checked by the command itself.
      if (!value.is_array()) return type_error(value, "a sequence");
      return std::nullopt;
  }
  return std::nullopt;
}

constexpr std::size_t max_nesting = 128;

}  // namespace

// Arguments are shallow; a deeper text is refused before it is parsed so that
// it cannot cost the memory of millions of nested values.
std::optional<std::string> json_nesting_failure(std::string_view text) {
  std::size_t depth = 0, line = 1, line_start = 0;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '\n') {
      ++line;
      line_start = i + 1;
    } else if (c == '[' || c == '{') {
      if (++depth > max_nesting)
        return "recursion limit exceeded at line " + std::to_string(line) + " column " +
               std::to_string(i - line_start + 1);
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return std::nullopt;
}

std::string json_parse_failure_text(const json::parse_error& error) {
  std::string message = error.what();
  // Drop the library's "[json.exception.parse_error.N] " tag; keep its position text.
  if (auto end = message.find("] "); message.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
    message.erase(0, end + 2);
  return message;
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return out;
}

std::optional<std::string> decode_args(const CommandSignature& signature, std::string_view args_json,
                                       bool bytes_payload, DecodedArgs& out) {
  // Keyless commands have no key to name in their refusals.
  const std::string_view first_key = signature.args.empty() ? std::string_view("args") : signature.args.front().key;
  if (bytes_payload) {
    if (signature.args.empty()) return std::nullopt;
    return invalid_args_text(first_key, signature.name,
                             "command " + std::string(signature.name) + " expected a value for key " +
                                 std::string(first_key) + " but the IPC call used a bytes payload");
  }

  if (auto failure = json_nesting_failure(args_json)) return invalid_args_text(first_key, signature.name, *failure);
  // No argument text counts as the empty object.
  json object = json::object();
  if (!args_json.empty()) {
    if (auto quick = quick_json_parse(args_json)) {
      object = std::move(*quick);
    } else {
      try {
        object = json::parse(args_json);
      } catch (const json::parse_error& error) {
        return invalid_args_text(first_key, signature.name, json_parse_failure_text(error));
      }
    }
  }
  // A number, a text, a list or null is a malformed call: nothing runs on it.
  if (!object.is_object()) return invalid_args_text(first_key, signature.name, type_error(object, "a map"));

  for (const ArgSignature& arg : signature.args) {
    auto it = object.find(arg.key);
    if (it == object.end()) {
      if (is_optional(arg.kind)) continue;
      return invalid_args_text(
          arg.key, signature.name,
          "command " + std::string(signature.name) + " missing required key " + std::string(arg.key));
    }
    if (auto reason = misfit(arg.kind, *it)) return invalid_args_text(arg.key, signature.name, *reason);
    if (!it->is_null()) out.set(std::string(arg.key), std::move(*it));
  }
  return std::nullopt;
}

}  // namespace quarnel
