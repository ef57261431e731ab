/*
 * Answers request paths by looking them up in the built-in page table.
 */
#include "core/pages/page_table.h"

namespace quarnel {

std::optional<ServedAsset> serve_builtin_request(std::string_view request_path) {
  return serve_request(builtin_page_table(), request_path);
}

}  // namespace quarnel
