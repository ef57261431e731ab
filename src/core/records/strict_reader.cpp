/*
 * Reads one JSON record strictly against a schema, from raw text or from an already parsed value,
 * and answers a JSON object that holds the schema's fields and nothing else. For text, a single
 * cursor moves forward through the bytes while the methods call each other along the schema;
 * unknown keys are either refused or skipped for their syntax. The second half applies the same
 * field rules to a parsed value, without cursor or positions. Inside, a failure travels as a
 * thrown ReadFailure, which gathers its line and column on the way out; the two entry functions at
 * the end turn it into a Result.
 */
#include "core/records/strict_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/records/json_escape.h"
#include "core/records/utf8.h"
#include "core/records/value_texts.h"

namespace quarnel::records {

namespace {

// Number of lists and objects that may be open at once, the record itself included: 128 are read
// and the 129th fails. The limit bounds the recursion, since a value under an unknown key can nest
// as deep as its text says.
constexpr int kMaxDepth = 128;

// The reader's texts for syntax failures.
// The decimal power of the first significant digit of a JSON number; 0 for zero.
long long leading_power(std::string_view text) {
  // Examples: 123 gives 2, 0.001 gives -3, and 12.5e-400 gives 1 - 400 = -399. A leading minus
  // does not disturb the result, because only the distance between the first nonzero digit and the
  // point is used.
  const std::size_t exponent_at = text.find_first_of("eE");
  const std::string_view digits = text.substr(0, exponent_at);
  long long exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view written = text.substr(exponent_at + 1);
    // std::from_chars accepts a minus but no plus, so a written plus has to go first.
    if (!written.empty() && written.front() == '+') written.remove_prefix(1);
    const auto parsed = std::from_chars(written.data(), written.data() + written.size(), exponent);
    // Only far out of range can an exponent overflow: its sign is all that counts.
    if (parsed.ec != std::errc()) exponent = written.front() == '-' ? -100000 : 100000;
  }
  // Without a point, find answers npos and the minimum places the point behind the last digit.
  const std::size_t point = std::min(digits.find('.'), digits.size());
  const std::size_t first = digits.find_first_of("123456789");
  if (first == std::string_view::npos) return 0;
  const long long place =
      first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
  return place + exponent;
}

// A JSON number read whatever the process's locale; nothing when it is too large
// for a double. One too small to represent reads as zero.
std::optional<double> decimal_to_double(std::string_view text) {
  double value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec == std::errc() && parsed.ptr == text.data() + text.size()) return value;
  // std::from_chars reports the same error for too large and too small, so the decimal power
  // decides: 1e-400 reads as zero with its sign kept, while 1e400 answers nothing and becomes the
  // out of range failure.
  if (parsed.ec == std::errc::result_out_of_range && leading_power(text) < 0) return text.front() == '-' ? -0.0 : 0.0;
  return std::nullopt;
}

namespace msg {
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view expected_colon = "expected `:`";
constexpr std::string_view list_comma_or_end = "expected `,` or `]`";
constexpr std::string_view object_comma_or_end = "expected `,` or `}`";
constexpr std::string_view expected_ident = "expected ident";
constexpr std::string_view expected_value = "expected value";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view invalid_number = "invalid number";
constexpr std::string_view out_of_range = "number out of range";
constexpr std::string_view invalid_code_point = "invalid unicode code point";
constexpr std::string_view control_character = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view key_not_string = "key must be a string";
constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
constexpr std::string_view trailing_comma = "trailing comma";
constexpr std::string_view trailing_characters = "trailing characters";
constexpr std::string_view hex_escape_end = "unexpected end of hex escape";
constexpr std::string_view recursion = "recursion limit exceeded";
}  // namespace msg

// A failure on its way out; the position is added once, by the innermost value
// that catches it (or at once for syntax failures).
struct ReadFailure {
  std::string message;
  // Once true, the message already ends with its line and column, and outer values leave it alone
  // as it passes through them.
  bool positioned = false;
};

std::string backticked(std::string_view text) {
  std::string out = "`";
  out += text;
  out += '`';
  return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  std::string text = "invalid type: ";
  text += found;
  text += ", expected ";
  text += expected;
  return text;
}

// These names become the tail of the failure texts. For the integer kinds they also stand in the
// range failures.
std::string expecting(const FieldSchema& field) {
  switch (field.kind) {
    case FieldKind::Text: return "a string";
    case FieldKind::Boolean: return "a boolean";
    case FieldKind::U8: return "u8";
    case FieldKind::U32: return "u32";
    case FieldKind::U64: return "u64";
    case FieldKind::I32: return "i32";
    case FieldKind::F64: return "f64";
    case FieldKind::TextList:
    case FieldKind::RecordList: return "a sequence";
    case FieldKind::Record: return "struct " + std::string(field.record->name);
  }
  return {};
}

// Used when an array has too few elements, as in "struct XmlSource with 2 elements".
std::string array_form_text(const RecordSchema& schema) {
  const std::size_t n = schema.fields.size();
  return "struct " + std::string(schema.name) + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

std::string unknown_field(std::string_view key, const RecordSchema& schema) {
  std::string text = "unknown field " + backticked(key) + ", expected ";
  // The known keys are listed in schema order, so reordering a schema also changes this text.
  const auto& fields = schema.fields;
  if (fields.empty()) return text + "nothing";
  if (fields.size() == 1) return text + backticked(fields[0].key);
  if (fields.size() == 2) return text + backticked(fields[0].key) + " or " + backticked(fields[1].key);
  text += "one of ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) text += ", ";
    text += backticked(fields[i].key);
  }
  return text;
}

const FieldSchema* find_field(const RecordSchema& schema, std::string_view key, std::size_t& index) {
  // The index is only meaningful when a field is returned; after a miss it equals the number of
  // fields and must not be used to index.
  for (index = 0; index < schema.fields.size(); ++index)
    if (schema.fields[index].key == key) return &schema.fields[index];
  return nullptr;
}

// A number as the reader sees it before the field's type looks at it.
struct Number {
  // The kind tells which one of the three members holds the value. Signed is used for negative
  // values only; zero and above are Unsigned, and the range check relies on that.
  enum Kind { Unsigned, Signed, Float } kind;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  std::string unexpected() const {
    switch (kind) {
      case Unsigned: return "integer " + backticked(std::to_string(u));
      case Signed: return "integer " + backticked(std::to_string(i));
      case Float: return "floating point " + backticked(float_text(f));
    }
    return {};
  }
};

// Range checks of the integer fields; answers the JSON value or throws the
// invalid-value / invalid-type text.
nlohmann::json number_for_field(const Number& number, const FieldSchema& field) {
  // An F64 field takes each kind of number; large integers are rounded to the nearest double the
  // type can hold.
  if (field.kind == FieldKind::F64) {
    switch (number.kind) {
      case Number::Unsigned: return static_cast<double>(number.u);
      case Number::Signed: return static_cast<double>(number.i);
      case Number::Float: return number.f;
    }
  }
  // A floating point number never fits an integer field, even when it is whole: 1.0 and 1e2 are
  // refused for u8. The same goes for integers beyond 64 bits, which number() delivers as Float.
  if (number.kind == Number::Float) throw ReadFailure{invalid_type(number.unexpected(), expecting(field))};
  std::int64_t low = 0;
  std::uint64_t high = 0;
  switch (field.kind) {
    case FieldKind::U8: high = 0xFF; break;
    case FieldKind::U32: high = 0xFFFFFFFFu; break;
    case FieldKind::U64: high = std::numeric_limits<std::uint64_t>::max(); break;
    case FieldKind::I32:
      low = std::numeric_limits<std::int32_t>::min();
      high = std::numeric_limits<std::int32_t>::max();
      break;
    default: break;
  }
  // One bound is enough for each kind: an Unsigned value cannot be too low and a Signed one is
  // negative, so it cannot be too high. For i32, 2147483648 fails on high and -2147483649 on low;
  // for the unsigned fields low is 0, so each negative value fails.
  const bool fits = number.kind == Number::Unsigned ? number.u <= high : number.i >= low;
  if (!fits) throw ReadFailure{"invalid value: " + number.unexpected() + ", expected " + expecting(field)};
  if (number.kind == Number::Unsigned) return number.u;
  return number.i;
}

// A forward-only cursor over the text. It keeps a view, so the bytes have to outlive it, and it is
// meant for one document: after a failure the cursor and the depth count stay where the failure
// left them.
class TextReader {
 public:
  explicit TextReader(std::string_view in) : in_(in) {}

  nlohmann::json document(const RecordSchema& schema) {
    nlohmann::json record = read_struct(schema);
    // Only whitespace may follow the record; a second value or a stray bracket is a failure.
    if (whitespace()) fail_at_peek(msg::trailing_characters);
    return record;
  }

 private:
  // ---- positions and failures
  std::string position_text(std::size_t index) const {
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < index; ++i) {
      if (in_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
  }
  // At the last byte read.
  [[noreturn]] void fail_here(std::string_view message) const {
    throw ReadFailure{std::string(message) + position_text(index_), true};
  }
  // At the next byte.
  [[noreturn]] void fail_at_peek(std::string_view message) const {
    throw ReadFailure{std::string(message) + position_text(std::min(in_.size(), index_ + 1)), true};
  }
  ReadFailure with_position(ReadFailure failure) const {
    // Safe to call at each level on the way out, since only the first call adds a position.
    if (!failure.positioned) {
      failure.message += position_text(index_);
      failure.positioned = true;
    }
    return failure;
  }

  // ---- bytes
  std::optional<unsigned char> peek() const {
    if (index_ >= in_.size()) return std::nullopt;
    return static_cast<unsigned char>(in_[index_]);
  }
  void eat() { ++index_; }
  std::optional<unsigned char> next() {
    auto c = peek();
    if (c) eat();
    return c;
  }
  // Leaves the cursor on the byte it answers, so the caller still has to eat it; nothing means the
  // end of the text.
  std::optional<unsigned char> whitespace() {
    while (auto c = peek()) {
      if (*c != ' ' && *c != '\n' && *c != '\t' && *c != '\r') return c;
      eat();
    }
    return std::nullopt;
  }
  unsigned char value_start() {
    auto c = whitespace();
    if (!c) fail_at_peek(msg::eof_value);
    return *c;
  }
  void ident(std::string_view rest) {
    // The caller has eaten the first letter. The byte after the word is not looked at here: in
    // nullx the x is met by whatever reads the closing bracket or the comma.
    for (char expected : rest) {
      auto c = next();
      if (!c) fail_here(msg::eof_value);
      if (*c != static_cast<unsigned char>(expected)) fail_here(msg::expected_ident);
    }
  }

  // ---- nesting
  struct Depth {
    explicit Depth(TextReader& of) : reader(of) {
      // A throw from this constructor means the destructor does not run and the count is not given
      // back. That does no harm because the failure ends the read. The Depth objects stand outside
      // the inner try blocks, so the level that was refused does not run its closing step either.
      if (--reader.remaining_depth_ < 0) reader.fail_at_peek(msg::recursion);
    }
    ~Depth() { ++reader.remaining_depth_; }
    TextReader& reader;
  };

  // ---- strings
  // After the backslash: the escape's text, or the failure where the escape shows it.
  void escape(std::string& out) {
    const auto decoded = decode_json_escape(in_, index_, out);
    // The cursor moves to where the decoder stopped before the fault is raised, so the reported
    // column belongs to the escape and not to its backslash.
    index_ = decoded.end;
    switch (decoded.fault) {
      case EscapeFault::None: return;
      case EscapeFault::EndOfText: fail_here(msg::eof_string);
      case EscapeFault::Invalid: fail_here(msg::invalid_escape);
      case EscapeFault::LoneSurrogate: fail_here(msg::lone_surrogate);
      case EscapeFault::PairCut: fail_here(msg::hex_escape_end);
    }
  }

  // After the opening quote; `keep` false skips the text without building it.
  std::string string_body(bool keep = true) {
    std::string out;
    // The run marks the start of raw bytes not yet copied. It is flushed at a backslash and at the
    // closing quote, and restarts behind each escape; for a\nb the runs are a and b.
    std::size_t run = index_;
    bool raw_utf8_ok = true;
    auto flush = [&] {
      if (!keep) return;
      std::string_view part = in_.substr(run, index_ - run);
      // Bad UTF-8 is only noted here and raised at the closing quote, so a syntax failure later in
      // the same string is reported instead. A skipped text returns above and gets no UTF-8 check.
      if (!is_valid_utf8(part)) raw_utf8_ok = false;
      out.append(part);
    };
    for (;;) {
      if (index_ >= in_.size()) fail_here(msg::eof_string);
      const auto c = static_cast<unsigned char>(in_[index_]);
      if (c == '"') {
        flush();
        eat();
        if (!raw_utf8_ok) fail_here(msg::invalid_code_point);
        return out;
      }
      if (c == '\\') {
        flush();
        eat();
        escape(out);
        run = index_;
        continue;
      }
      if (c < 0x20) {
        // The byte is eaten first so that the column counts the offending byte itself.
        eat();
        fail_here(msg::control_character);
      }
      eat();
    }
  }

  // ---- numbers
  // After an optional '-' has been eaten.
  Number number(bool positive) {
    // Steps back over the minus, because the text is read again from here when the number turns
    // out to be floating point.
    const std::size_t start = positive ? index_ : index_ - 1;
    auto first = next();
    if (!first) fail_here(msg::eof_value);
    std::uint64_t significand = 0;
    bool overflow = false;
    if (*first == '0') {
      // A zero may not be followed by another digit, so 01 is refused while 0, 0.5 and 0e1 pass.
      if (auto c = peek(); c && *c >= '0' && *c <= '9') fail_at_peek(msg::invalid_number);
    } else if (*first >= '1' && *first <= '9') {
      significand = *first - '0';
      while (auto c = peek()) {
        if (*c < '0' || *c > '9') break;
        eat();
        const unsigned digit = *c - '0';
        // Tests before multiplying, as the product could wrap. With 1844674407370955161 read so
        // far, a 5 still fits and gives the largest 64-bit value, while a 6 sets overflow. The
        // flag stays set, the significand is then ignored, and the number is read as a double.
        if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        else significand = significand * 10 + digit;
      }
    } else {
      fail_here(msg::invalid_number);
    }
    bool is_float = overflow;
    if (auto c = peek(); c && *c == '.') {
      eat();
      digits_required();
      is_float = true;
    }
    if (auto c = peek(); c && (*c == 'e' || *c == 'E')) {
      eat();
      if (auto s = peek(); s && (*s == '+' || *s == '-')) eat();
      digits_required();
      is_float = true;
    }
    if (!is_float) {
      if (positive) return {Number::Unsigned, significand};
      // The magnitude of the lowest signed value, 9223372036854775808, has no positive int64
      // counterpart, so it is answered directly and not by negating. One below it,
      // -9223372036854775809, goes on to the floating point path.
      const std::uint64_t limit = std::uint64_t(1) << 63;
      // -0 and values below the signed range are read as floating point.
      if (significand != 0 && significand <= limit)
        return {
            Number::Signed, 0,
            significand == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(significand)};
    }
    const auto value = decimal_to_double(in_.substr(start, index_ - start));
    if (!value) fail_here(msg::out_of_range);
    return {Number::Float, 0, 0, *value};
  }
  void digits_required() {
    auto c = peek();
    if (!c || *c < '0' || *c > '9') fail_at_peek(msg::invalid_number);
    while ((c = peek()) && *c >= '0' && *c <= '9') eat();
  }

  // A value of a type other than the one expected: read it whole to name it.
  [[noreturn]] void invalid_value_type(std::string_view expected) {
    // The cursor stands on the first byte of the value, not yet eaten. Since a scalar is read to
    // its end, a syntax failure inside it, such as nul, is reported in place of the type failure.
    const unsigned char c = peek().value_or(0);
    std::string found;
    if (c == 'n') {
      eat();
      ident("ull");
      found = "null";
    } else if (c == 't') {
      eat();
      ident("rue");
      found = "boolean `true`";
    } else if (c == 'f') {
      eat();
      ident("alse");
      found = "boolean `false`";
    } else if (c == '-') {
      eat();
      found = number(false).unexpected();
    } else if (c >= '0' && c <= '9') {
      found = number(true).unexpected();
    } else if (c == '"') {
      eat();
      found = "string " + debug_quoted(string_body());
    } else if (c == '[') {
      // Lists and objects are named by their opening bracket alone and left unread, so the
      // position is that of the cursor before the bracket.
      found = "sequence";
    } else if (c == '{') {
      found = "map";
    } else {
      fail_at_peek(msg::expected_value);
    }
    throw with_position(ReadFailure{invalid_type(found, expected)});
  }

  // ---- values of a field
  nlohmann::json field_value(const FieldSchema& field) {
    switch (field.kind) {
      // Records and lists add positions in their own closing step; the try block below does it for
      // scalars.
      case FieldKind::Record: return read_struct(*field.record);
      case FieldKind::TextList:
      case FieldKind::RecordList: return read_list(field);
      default: break;
    }
    const unsigned char c = value_start();
    try {
      switch (field.kind) {
        case FieldKind::Text:
          if (c != '"') invalid_value_type(expecting(field));
          eat();
          return string_body();
        case FieldKind::Boolean:
          if (c == 't') {
            eat();
            ident("rue");
            return true;
          }
          if (c == 'f') {
            eat();
            ident("alse");
            return false;
          }
          invalid_value_type(expecting(field));
        // The remaining kinds are the numeric ones. The minus is eaten here because number()
        // expects to start at the first digit.
        default:
          if (c == '-') {
            eat();
            return number_for_field(number(false), field);
          }
          if (c >= '0' && c <= '9') return number_for_field(number(true), field);
          invalid_value_type(expecting(field));
      }
    } catch (ReadFailure& failure) {
      // Range and type failures from number_for_field arrive without a position and get the one of
      // the number's last byte.
      throw with_position(std::move(failure));
    }
  }

  nlohmann::json list_element(const FieldSchema& field) {
    if (field.kind == FieldKind::RecordList) return read_struct(*field.record);
    // Each element of a text list is read like a Text field, so a number in the list fails with
    // "expected a string".
    return field_value(FieldSchema{field.key, FieldKind::Text});
  }

  nlohmann::json read_list(const FieldSchema& field) {
    if (value_start() != '[') invalid_value_type("a sequence");
    nlohmann::json items = nlohmann::json::array();
    std::optional<ReadFailure> failure;
    {
      Depth depth(*this);
      eat();
      try {
        bool first = true;
        while (element_follows(first)) items.push_back(list_element(field));
      } catch (ReadFailure& f) {
        // The failure is held back and not passed on at once, because close_list has to run first
        // to settle the position.
        failure = std::move(f);
      }
    }
    close_list(failure);
    return items;
  }

  struct Brackets {
    unsigned char close;
    std::string_view comma_or_end;
    std::string_view eof;
  };
  static constexpr Brackets kList{']', msg::list_comma_or_end, msg::eof_list};
  static constexpr Brackets kObject{'}', msg::object_comma_or_end, msg::eof_object};

  // Before each element or member: nothing at the closing bracket (left unread),
  // else the first byte of the item.
  std::optional<unsigned char> next_item(bool& first, const Brackets& brackets) {
    // The first flag lets the opening item come without a comma and requires one before each later
    // item. A comma straight after the opening bracket is answered as if it were an item's first
    // byte, and the item's reader then refuses it.
    auto c = whitespace();
    if (c && *c == brackets.close) return std::nullopt;
    if (c && *c == ',' && !first) {
      eat();
      c = whitespace();
    } else if (c) {
      if (!first) fail_at_peek(brackets.comma_or_end);
      first = false;
    } else {
      fail_at_peek(brackets.eof);
    }
    if (!c) fail_at_peek(msg::eof_value);
    // A comma promises another item, so a closing bracket after it is a failure here and not the
    // end of the list or object.
    if (*c == brackets.close) fail_at_peek(msg::trailing_comma);
    return c;
  }

  bool element_follows(bool& first) { return next_item(first, kList).has_value(); }

  std::optional<std::string> next_key(bool& first) {
    auto c = next_item(first, kObject);
    if (!c) return std::nullopt;
    if (*c != '"') fail_at_peek(msg::key_not_string);
    eat();
    // Only the key is consumed; callers have to call colon() before they read the value.
    return string_body();
  }

  // The end of a list or object always runs, also after a failure inside it, so
  // that a failure without position gets the position where the value stops.
  template <class Close>
  void finish(std::optional<ReadFailure>& failure, Close close) {
    try {
      close();
    } catch (ReadFailure& f) {
      if (!failure) failure = std::move(f);
    }
    if (failure) throw with_position(std::move(*failure));
  }

  void close_list(std::optional<ReadFailure>& failure) {
    finish(failure, [&] {
      // Also catches arrays with more elements than a record has fields: struct_elements stops
      // after the last field, and a comma found here leads to the trailing characters failure.
      auto c = whitespace();
      if (c && *c == ']') {
        eat();
      } else if (c && *c == ',') {
        eat();
        auto after = whitespace();
        fail_at_peek(after && *after == ']' ? msg::trailing_comma : msg::trailing_characters);
      } else {
        fail_at_peek(c ? msg::trailing_characters : msg::eof_list);
      }
    });
  }

  void close_object(std::optional<ReadFailure>& failure) {
    finish(failure, [&] {
      auto c = whitespace();
      if (c && *c == '}') eat();
      else if (c && *c == ',') fail_at_peek(msg::trailing_comma);
      else fail_at_peek(c ? msg::trailing_characters : msg::eof_object);
    });
  }

  void colon() {
    auto c = whitespace();
    if (!c) fail_at_peek(msg::eof_object);
    if (*c != ':') fail_at_peek(msg::expected_colon);
    eat();
  }

  nlohmann::json read_struct(const RecordSchema& schema) {
    const unsigned char c = value_start();
    // A record may be written as an object or as an array of its fields in schema order; both give
    // the same keyed result.
    if (c != '{' && c != '[') invalid_value_type("struct " + std::string(schema.name));
    nlohmann::json record = nlohmann::json::object();
    std::optional<ReadFailure> failure;
    {
      Depth depth(*this);
      eat();
      try {
        if (c == '{') struct_members(schema, record);
        else struct_elements(schema, record);
      } catch (ReadFailure& f) {
        failure = std::move(f);
      }
    }
    if (c == '{') close_object(failure);
    else close_list(failure);
    return record;
  }

  void struct_members(const RecordSchema& schema, nlohmann::json& record) {
    // Runs parallel to the schema's fields and serves twice: to refuse a repeated key, and
    // afterwards to find the fields that never came. Repeated unknown keys are not tracked.
    std::vector<bool> seen(schema.fields.size(), false);
    bool first = true;
    while (auto key = next_key(first)) {
      std::size_t index;
      const FieldSchema* field = find_field(schema, *key, index);
      if (!field) {
        // Thrown before the colon and the value are read, so nothing behind an unknown key is
        // looked at when the schema refuses it.
        if (schema.unknown == UnknownKeys::Refuse) throw ReadFailure{unknown_field(*key, schema)};
        colon();
        skip_value();
        continue;
      }
      if (seen[index]) throw ReadFailure{"duplicate field " + backticked(field->key)};
      seen[index] = true;
      colon();
      record[std::string(field->key)] = field_value(*field);
    }
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
      if (seen[i]) continue;
      const FieldSchema& field = schema.fields[i];
      if (!field.defaulted) throw ReadFailure{"missing field " + backticked(field.key)};
      // The default is an empty array whatever the kind, so only list fields can be marked as
      // defaulted. Missing fields are checked in schema order and the first required one is
      // reported.
      record[std::string(field.key)] = nlohmann::json::array();
    }
  }

  void struct_elements(const RecordSchema& schema, nlohmann::json& record) {
    bool first = true;
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
      const FieldSchema& field = schema.fields[i];
      // At the closing bracket this answers false without moving, so it can be asked again for
      // each remaining field. An array [1] for XmlSource gives "invalid length 1", raised at the
      // second field.
      if (element_follows(first)) {
        record[std::string(field.key)] = field_value(field);
      } else if (field.defaulted) {
        record[std::string(field.key)] = nlohmann::json::array();
      } else {
        throw ReadFailure{"invalid length " + std::to_string(i) + ", expected " + array_form_text(schema)};
      }
    }
  }

  // An unknown key's value: read for its syntax only.
  void skip_value() {
    // Skipping still applies the syntax rules, the nesting limit and the number range: 1e400 under
    // an unknown key fails the whole read.
    const unsigned char c = value_start();
    switch (c) {
      case 'n':
        eat();
        ident("ull");
        return;
      case 't':
        eat();
        ident("rue");
        return;
      case 'f':
        eat();
        ident("alse");
        return;
      case '"':
        eat();
        string_body(false);
        return;
      case '-':
        eat();
        number(false);
        return;
      case '[': {
        std::optional<ReadFailure> failure;
        {
          Depth depth(*this);
          eat();
          try {
            bool first = true;
            while (element_follows(first)) skip_value();
          } catch (ReadFailure& f) {
            failure = std::move(f);
          }
        }
        close_list(failure);
        return;
      }
      case '{': {
        std::optional<ReadFailure> failure;
        {
          Depth depth(*this);
          eat();
          try {
            bool first = true;
            // The keys inside a skipped object are read and dropped, so repeated ones pass.
            while (next_key(first)) {
              colon();
              skip_value();
            }
          } catch (ReadFailure& f) {
            failure = std::move(f);
          }
        }
        close_object(failure);
        return;
      }
      default:
        if (c >= '0' && c <= '9') {
          number(true);
          return;
        }
        fail_at_peek(msg::expected_value);
    }
  }

  std::string_view in_;
  // Number of bytes read so far, which makes it both the next byte's index and the basis of each
  // position.
  std::size_t index_ = 0;
  int remaining_depth_ = kMaxDepth;
};

// ---- the same rules over a parsed value

Number number_of(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return {Number::Unsigned, value.get<std::uint64_t>()};
  if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    // The library may store a non-negative number as signed; it is moved to Unsigned to keep the
    // rule that Signed means negative.
    if (i >= 0) return {Number::Unsigned, static_cast<std::uint64_t>(i)};
    return {Number::Signed, 0, i};
  }
  return {Number::Float, 0, 0, value.get<double>()};
}

// Declared ahead because value_field and value_struct call each other.
nlohmann::json value_struct(const nlohmann::json& value, const RecordSchema& schema);

nlohmann::json value_field(const nlohmann::json& value, const FieldSchema& field) {
  // This lambda always throws, so the returns after it are reached only with a value of the right
  // type.
  auto wrong_type = [&] { throw ReadFailure{invalid_type(found_value_text(value), expecting(field))}; };
  switch (field.kind) {
    case FieldKind::Text:
      if (!value.is_string()) wrong_type();
      return value;
    case FieldKind::Boolean:
      if (!value.is_boolean()) wrong_type();
      return value;
    case FieldKind::Record: return value_struct(value, *field.record);
    case FieldKind::TextList:
    case FieldKind::RecordList: {
      if (!value.is_array()) wrong_type();
      nlohmann::json items = nlohmann::json::array();
      // The list is rebuilt element by element, because records in it lose their unknown keys on
      // the way.
      for (const auto& element : value) {
        if (field.kind == FieldKind::RecordList) items.push_back(value_struct(element, *field.record));
        else items.push_back(value_field(element, FieldSchema{field.key, FieldKind::Text}));
      }
      return items;
    }
    default:
      if (!value.is_number()) wrong_type();
      return number_for_field(number_of(value), field);
  }
}

nlohmann::json value_struct(const nlohmann::json& value, const RecordSchema& schema) {
  nlohmann::json record = nlohmann::json::object();
  if (value.is_object()) {
    // A parsed object holds each key once, so there is no check for repeated fields as in the text
    // reader. Members come in the object's own order, which decides the failure reported when
    // several are wrong.
    for (const auto& [key, member] : value.items()) {
      std::size_t index;
      const FieldSchema* field = find_field(schema, key, index);
      if (field) record[std::string(field->key)] = value_field(member, *field);
      else if (schema.unknown == UnknownKeys::Refuse) throw ReadFailure{unknown_field(key, schema)};
    }
    for (const FieldSchema& field : schema.fields) {
      if (record.contains(field.key)) continue;
      if (!field.defaulted) throw ReadFailure{"missing field " + backticked(field.key)};
      record[std::string(field.key)] = nlohmann::json::array();
    }
    return record;
  }
  if (value.is_array()) {
    const std::size_t count = value.size();
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
      const FieldSchema& field = schema.fields[i];
      if (i < count) record[std::string(field.key)] = value_field(value[i], field);
      else if (field.defaulted) record[std::string(field.key)] = nlohmann::json::array();
      else throw ReadFailure{"invalid length " + std::to_string(count) + ", expected " + array_form_text(schema)};
    }
    // Checked after the fields themselves, so a wrong type among the first elements is reported
    // before a surplus one. Four elements for the three fields of OrganizeItem give "invalid
    // length 4".
    if (count > schema.fields.size())
      throw ReadFailure{"invalid length " + std::to_string(count) + ", expected fewer elements in array"};
    return record;
  }
  throw ReadFailure{invalid_type(found_value_text(value), "struct " + std::string(schema.name))};
}

}  // namespace

Result<nlohmann::json> read_record_text(std::string_view bytes, const RecordSchema& schema) {
  try {
    return TextReader(bytes).document(schema);
  } catch (ReadFailure& failure) {
    // The qualified name is needed because the caught variable hides the function. Only
    // ReadFailure becomes a Result; other exceptions, such as a failed allocation, pass through to
    // the caller.
    return quarnel::failure(std::move(failure.message));
  }
}

Result<nlohmann::json> read_record_value(const nlohmann::json& value, const RecordSchema& schema) {
  try {
    return value_struct(value, schema);
  } catch (ReadFailure& failure) {
    return quarnel::failure(std::move(failure.message));
  }
}

}  // namespace quarnel::records
