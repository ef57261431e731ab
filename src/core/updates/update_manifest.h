#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/records/result.h"

namespace quarnel {

// This platform's package as a manifest offers it; what PendingUpdate keeps.
struct UpdateOffer {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> date;  // "pub_date" as the manifest gives it (RFC 3339)
  std::string url;
  std::string signature;  // base64 of the whole ".minisig" file
};

// The manifest's JSON text read for one platform key ("linux-x86_64", "windows-x86_64").
// Refused: not JSON, a version that is not semantic, no entry for the platform, a
// package address that is not https, a "pub_date" that is not RFC 3339.
Result<UpdateOffer> read_update_manifest(std::string_view body, std::string_view platform);

// "2026-12-20T09:05:00.120+02:00" -> "2026-12-20 9:05:00.12 +02:00:00"; nullopt when not RFC 3339.
std::optional<std::string> render_update_date(std::string_view rfc3339);

nlohmann::json offer_to_json(const UpdateOffer& offer);
UpdateOffer offer_from_json(const nlohmann::json& held);

// The check's answer, keys in the order the updates screen reads them.
std::string update_check_json(std::string_view current, const std::optional<UpdateOffer>& found);

}  // namespace quarnel
