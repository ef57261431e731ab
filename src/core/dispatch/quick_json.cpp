/*
 * A recursive-descent JSON reader that either yields a complete value or gives up with nullopt,
 * without saying why. document() starts value(), which picks a reader by the first character;
 * object() and array() call value() again one level deeper. All of them advance the shared
 * position at_, and there is no backtracking: one nullopt ends the whole reading. Numbers and
 * escapes are passed to the library and the records helpers.
 */
#include "core/dispatch/quick_json.h"

#include <nlohmann/json.hpp>

#include "core/records/json_escape.h"
#include "core/records/utf8.h"

namespace quarnel {

namespace {

using nlohmann::json;

// Bounds the recursion and so the stack. The outermost value has depth 0: a number inside 128
// nested arrays sits at depth 128 and is read, and one more array around it makes the reader give
// up.
constexpr std::size_t kMaxDepth = 128;

class QuickReader {
 public:
  explicit QuickReader(std::string_view text) : text_(text) {}

  std::optional<json> document() {
    auto value = this->value(0);
    skip_space();
    // The whole text must be used up, so "1 2" reads the 1, stops at the 2 and gives nullopt.
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  bool take(char c) {
    skip_space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  std::optional<json> value(std::size_t depth) {
    skip_space();
    if (at_ == text_.size() || depth > kMaxDepth) return std::nullopt;
    switch (text_[at_]) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '"': {
        auto text = string();
        if (!text) return std::nullopt;
        return json(std::move(*text));
      }
      case 't': return literal("true", json(true));
      case 'f': return literal("false", json(false));
      case 'n': return literal("null", json(nullptr));
      // Any other character lands here, including a stray comma or closing bracket; number() then
      // collects nothing and refuses it.
      default: return number();
    }
  }

  // Compares just the word's length, so "truex" passes here and fails at the x, where the caller
  // expects a separator or the end.
  std::optional<json> literal(std::string_view word, json value) {
    if (text_.substr(at_, word.size()) != word) return std::nullopt;
    at_ += word.size();
    return value;
  }

  // The library types numbers (unsigned, signed, floating) and knows their limits:
  // it reads the number's own characters.
  std::optional<json> number() {
    const std::size_t start = at_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) break;
      ++at_;
    }
    if (at_ == start) return std::nullopt;
    // The scan above is loose and may collect something like "1-2" whole. With exceptions turned
    // off, the library returns a discarded value for it, which becomes nullopt.
    json value = json::parse(text_.substr(start, at_ - start), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  }

  std::optional<json> object(std::size_t depth) {
    ++at_;
    json out = json::object();
    if (take('}')) return out;
    do {
      skip_space();
      // A key must follow each comma, so {"a":1,} fails here. In an array, the trailing comma of
      // [1,] fails through value() instead.
      if (at_ == text_.size() || text_[at_] != '"') return std::nullopt;
      auto key = string();
      if (!key || !take(':')) return std::nullopt;
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      out[*key] = std::move(*item);  // a repeated key keeps its last value, as the library does
    } while (take(','));
    if (!take('}')) return std::nullopt;
    return out;
  }

  std::optional<json> array(std::size_t depth) {
    ++at_;
    json out = json::array();
    if (take(']')) return out;
    do {
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      out.push_back(std::move(*item));
    } while (take(','));
    if (!take(']')) return std::nullopt;
    return out;
  }

  std::optional<std::string> string() {
    ++at_;
    std::string out;
    for (;;) {
      const std::size_t start = at_;
      // Plain characters are collected as a run and appended in one go. The run stops at a quote,
      // a backslash or a control character; these are single bytes below 0x80, so a stop can't
      // split a valid multibyte character and each run can be checked as UTF-8 by itself.
      while (at_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[at_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++at_;
      }
      const std::string_view run = text_.substr(start, at_ - start);
      if (!records::is_valid_utf8(run)) return std::nullopt;
      out.append(run);
      // A run that ended at a control character or at the end of the text is refused.
      if (at_ == text_.size() || (text_[at_] != '"' && text_[at_] != '\\')) return std::nullopt;
      if (text_[at_++] == '"') return out;
      // The position is already past the backslash here, and reading resumes where the decoder
      // says the escape ended.
      const auto escape = records::decode_json_escape(text_, at_, out);
      if (escape.fault != records::EscapeFault::None) return std::nullopt;
      at_ = escape.end;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<json> quick_json_parse(std::string_view text) { return QuickReader(text).document(); }

}  // namespace quarnel
