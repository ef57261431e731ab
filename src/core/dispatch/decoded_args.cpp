/*
 * Gives command bodies typed access to argument values that decoding stored as JSON. Required
 * values go through at(), which throws for an undeclared key, while the optional accessors look
 * the key up themselves.
 */
#include "core/dispatch/decoded_args.h"

#include <stdexcept>

namespace quarnel {

const nlohmann::json& DecodedArgs::at(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) throw std::logic_error("argument not declared: " + std::string(key));
  return it->second;
}

const std::string& DecodedArgs::text(std::string_view key) const { return at(key).get_ref<const std::string&>(); }

// An absent key and an explicit null both give nullopt; a value of another type makes the library
// throw.
std::optional<std::string> DecodedArgs::optional_text(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.is_null()) return std::nullopt;
  return it->second.get<std::string>();
}

bool DecodedArgs::boolean(std::string_view key) const { return at(key).get<bool>(); }

std::optional<bool> DecodedArgs::optional_boolean(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.is_null()) return std::nullopt;
  return it->second.get<bool>();
}

// The list is converted on first use and kept, so the returned reference outlives the call. Set a
// key before reading it here, and don't share one object between threads, since this const method
// writes the cache without a lock.
const std::vector<std::string>& DecodedArgs::texts(std::string_view key) const {
  auto cached = text_lists_.find(key);
  if (cached != text_lists_.end()) return cached->second;
  auto list = at(key).get<std::vector<std::string>>();
  return text_lists_.emplace(std::string(key), std::move(list)).first->second;
}

const nlohmann::json& DecodedArgs::records(std::string_view key) const { return at(key); }

}  // namespace quarnel
