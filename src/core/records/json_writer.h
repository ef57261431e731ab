#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::records {

// Appends compact JSON to a text. Keys and separators are written by the caller's
// order of calls; strings are escaped the way every answer to the pages is:
// only '"', '\\' and control characters, everything else as UTF-8 unchanged.
class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  JsonWriter& string(std::string_view text);
  JsonWriter& optional_string(const std::string* text);
  JsonWriter& unsigned_integer(std::uint64_t value);
  JsonWriter& signed_integer(std::int64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // An already written JSON value, inserted as it is.
  JsonWriter& raw(std::string_view json);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

 private:
  void before_value();
  std::string out_;
  bool need_comma_ = false;
};

// The JSON string literal of a text, quotes included. Invalid UTF-8 becomes U+FFFD
// so that the answer stays valid JSON.
void append_json_string(std::string& out, std::string_view text);

}  // namespace quarnel::records
