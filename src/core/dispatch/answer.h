#pragma once

#include <string>
#include <utility>

namespace quarnel {

// What a command hands back to the page: compact JSON text on success, or an
// error text that the page's promise rejects with (never a structured object).
struct Answer {
  bool ok = true;
  std::string text;

  static Answer json(std::string json_text) { return {true, std::move(json_text)}; }
  static Answer null_value() { return {true, "null"}; }
  static Answer error(std::string message) { return {false, std::move(message)}; }
};

}  // namespace quarnel
