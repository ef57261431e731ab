#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// MAJOR.MINOR.PATCH with an optional pre-release ("-rc.1") and build ("+abc") part.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; the build part plays no part in order
};

// nullopt for anything that is not a semantic version ("v4.0.45", "4.0", "04.0.1").
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence order: a pre-release sorts before its release, numeric identifiers
// numerically and before alphanumeric ones, a longer list after its prefix.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace quarnel
