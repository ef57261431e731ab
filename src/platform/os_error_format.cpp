/*
 * Gives system error messages one common ending.
 */
#include "platform/os_error_format.h"

namespace quarnel::platform {

std::string with_os_error_code(std::string message, OsErrorCode code) {
  // A message of white space only shrinks to nothing, leaving just the suffix.
  while (!message.empty() &&
         (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' || message.back() == '\t'))
    message.pop_back();
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace quarnel::platform
