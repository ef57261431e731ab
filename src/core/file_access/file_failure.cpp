/*
 * Builds failure records from system errors, looking up kind and text by the error number.
 */
#include "core/file_access/file_failure.h"

#include "platform/files.h"

namespace quarnel {

FileFailure FileFailure::os(int code) {
  return {std::string(platform::os_error_kind(code)), code, platform::os_error_text(code)};
}

FileFailure FileFailure::from(const std::error_code& error) {
  // An error with no system number keeps its own message under the kind "Other".
  if (const auto code = platform::os_error_code(error)) return os(*code);
  return program("Other", error.message());
}

}  // namespace quarnel
