/*
 * Builds compact JSON by appending to one string. A single flag, need_comma_, tells before_value()
 * whether a separator is due; no stack of open containers is needed, because closing one always
 * leaves a finished value in its parent. Nothing checks the nesting or that a key has its value,
 * so callers must make their calls in a valid order.
 */
#include "core/records/json_writer.h"

#include <charconv>

#include "core/records/utf8.h"

namespace quarnel::records {

namespace {

void append_escaped_byte(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u00";
  out += hex[c >> 4];
  out += hex[c & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Unsigned, since with a signed char the bytes from 0x80 up would be negative and pass for
    // control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c < 0x20) {
      append_escaped_byte(out, c);
      ++i;
    } else if (c < 0x80) {
      // Copy the run of plain ASCII in one go.
      std::size_t end = i + 1;
      while (end < text.size()) {
        const auto d = static_cast<unsigned char>(text[end]);
        if (d >= 0x80 || d < 0x20 || d == '"' || d == '\\') break;
        ++end;
      }
      out.append(text.substr(i, end - i));
      i = end;
    } else {
      const std::size_t length = utf8_sequence_length(text, i);
      // A length of 0 marks an invalid sequence; one replacement character stands in for the bytes
      // skipped here.
      if (length == 0) {
        out += kReplacementCharacter;
        i += utf8_replaced_length(text, i);
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
    }
  }
  out += '"';
}

// Called before a value or a key. Writing "a":1 and then "b":2 in an object adds the comma at the
// second key, as the 1 has set the flag.
void JsonWriter::before_value() {
  if (need_comma_) out_ += ',';
  need_comma_ = true;
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  out_ += '}';
  // Needed for empty objects, where the flag is still false from begin_object(); without it the
  // next sibling would have no comma.
  need_comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_ += ']';
  need_comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_ += ':';
  // The value must follow the colon directly, so the comma that before_value() has just made due
  // is cancelled.
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
  return *this;
}

JsonWriter& JsonWriter::optional_string(const std::string* text) { return text ? string(*text) : null(); }

JsonWriter& JsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  // Room for the longest result, 20 digits for a 64-bit unsigned number, so to_chars cannot run
  // out of space.
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
  return *this;
}

JsonWriter& JsonWriter::signed_integer(std::int64_t value) {
  before_value();
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, end);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

// The text is neither checked nor escaped, so the caller must pass exactly one complete JSON
// value.
JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_.append(json);
  return *this;
}

}  // namespace quarnel::records
