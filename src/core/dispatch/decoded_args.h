#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarnel {

// Arguments after decoding by the command's signature; a body only asks for keys its
// signature declares, with the accessor of the declared kind.
class DecodedArgs {
 public:
  const std::string& text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  const std::vector<std::string>& texts(std::string_view key) const;
  const nlohmann::json& records(std::string_view key) const;  // a JSON array

  void set(std::string key, nlohmann::json value) { values_[std::move(key)] = std::move(value); }

 private:
  const nlohmann::json& at(std::string_view key) const;
  std::map<std::string, nlohmann::json, std::less<>> values_;
  mutable std::map<std::string, std::vector<std::string>, std::less<>> text_lists_;
};

}  // namespace quarnel
