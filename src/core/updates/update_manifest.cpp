/*
 * Turns the update manifest into an offer for one platform and converts that offer to and from
 * JSON. Reading checks the version, the date and the address before an offer exists, so later
 * steps can rely on them. The offer keeps the date as the manifest wrote it; it is rendered only
 * for the answer to a check. Problems in the manifest come back as failure texts, exceptions from
 * the JSON library included.
 */
#include "core/updates/update_manifest.h"

#include <cstdio>

#include "core/records/json_writer.h"
#include "core/updates/semantic_version.h"

namespace quarnel {
namespace {

using nlohmann::json;

// Reads exactly `count` digits starting at `at`. A text that is too short gives nullopt, so
// callers may ask for positions past the end.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// 2024 and 2000 are leap years, 1900 is not.
bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table; render_update_date tests the month before it
// calls this.
int days_in(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

// A missing key and an explicit null both count as absent. Any other type throws, and
// read_update_manifest turns that into its failure text.
std::optional<std::string> optional_text(const json& manifest, const char* key) {
  const auto found = manifest.find(key);
  if (found == manifest.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw std::runtime_error(std::string("\"") + key + "\" n'est pas un texte");
  return found->get<std::string>();
}

}  // namespace

// "2024-05-01T08:05:09.120Z" becomes "2024-05-01 8:05:09.12 +00:00:00": the hour loses its leading
// zero, the fraction its trailing ones, and the offset gains seconds.
std::optional<std::string> render_update_date(std::string_view text) {
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  // The order matters: once the seconds were read the text has at least 19 characters, so the
  // separators can be indexed without a bounds check.
  if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in(*year, *month) || *hour > 23 || *minute > 59 ||
      *second > 59)
    return std::nullopt;
  std::size_t at = 19;
  std::string fraction;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') fraction += text[at++];
    if (fraction.empty() || fraction.size() > 9) return std::nullopt;
  }
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  // A time without a fraction is still shown with one, as ".0".
  if (fraction.empty()) fraction = "0";

  char sign = '+';
  int offset_hours = 0;
  int offset_minutes = 0;
  // All that remains must be the zone, so a missing offset or trailing text is refused. The size
  // test below comes before zone[0] and zone[3] are read.
  const std::string_view zone = text.substr(at);
  if (zone == "Z" || zone == "z") {
  } else {
    const auto h = digits(zone, 1, 2);
    const auto m = digits(zone, 4, 2);
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !h || !m || *h > 23 || *m > 59)
      return std::nullopt;
    sign = zone[0];
    offset_hours = *h;
    offset_minutes = *m;
  }
  char out[96];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %d:%02d:%02d.%s %c%02d:%02d:00", *year, *month, *day, *hour, *minute,
                *second, fraction.c_str(), sign, offset_hours, offset_minutes);
  return std::string(out);
}

Result<UpdateOffer> read_update_manifest(std::string_view body, std::string_view platform) {
  const std::string prefix = "Manifeste de mise à jour invalide : ";
  try {
    const json manifest = json::parse(body);
    if (!manifest.is_object()) return failure(prefix + "objet attendu");
    UpdateOffer offer;
    const auto version = manifest.find("version");
    if (version == manifest.end() || !version->is_string()) return failure(prefix + "\"version\" absente");
    offer.version = version->get<std::string>();
    if (!parse_semantic_version(offer.version)) return failure(prefix + "version « " + offer.version + " »");
    offer.notes = optional_text(manifest, "notes");
    offer.date = optional_text(manifest, "pub_date");
    // Rendered only to validate it; the result is thrown away and the original text stays in the
    // offer.
    if (offer.date && !render_update_date(*offer.date)) return failure(prefix + "\"pub_date\" n'est pas une date");
    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object()) return failure(prefix + "\"platforms\" absent");
    const auto entry = platforms->find(std::string(platform));
    // A platform without an entry gets its own message, without the "invalid manifest" prefix,
    // because the manifest itself may be sound.
    if (entry == platforms->end() || !entry->is_object())
      return failure("Aucune mise à jour pour cette plateforme (" + std::string(platform) + ")");
    const auto url = entry->find("url");
    const auto signature = entry->find("signature");
    if (url == entry->end() || !url->is_string() || signature == entry->end() || !signature->is_string())
      return failure(prefix + "\"url\" ou \"signature\" absente");
    offer.url = url->get<std::string>();
    offer.signature = signature->get<std::string>();
    if (!offer.url.starts_with("https://")) return failure("Adresse du paquet de mise à jour non HTTPS");
    return offer;
  } catch (const std::exception& error) {
    return failure(prefix + error.what());
  }
}

// Absent notes and date are written as null rather than left out, because offer_from_json reads
// each key with at(), which throws on a missing one.
json offer_to_json(const UpdateOffer& offer) {
  return json{{"version", offer.version},
              {"notes", offer.notes ? json(*offer.notes) : json(nullptr)},
              {"date", offer.date ? json(*offer.date) : json(nullptr)},
              {"url", offer.url},
              {"signature", offer.signature}};
}

UpdateOffer offer_from_json(const json& held) {
  UpdateOffer offer;
  offer.version = held.at("version").get<std::string>();
  if (!held.at("notes").is_null()) offer.notes = held.at("notes").get<std::string>();
  if (!held.at("date").is_null()) offer.date = held.at("date").get<std::string>();
  offer.url = held.at("url").get<std::string>();
  offer.signature = held.at("signature").get<std::string>();
  return offer;
}

std::string update_check_json(std::string_view current, const std::optional<UpdateOffer>& found) {
  // Kept in a local variable because the writer is given a pointer to it further down.
  const std::optional<std::string> date = found && found->date ? render_update_date(*found->date) : std::nullopt;
  records::JsonWriter out;
  out.begin_object();
  out.key("available").boolean(found.has_value());
  out.key("current").string(current);
  // Without an offer, version, notes and date are passed as null pointers. The address and the
  // signature are left out of this answer and stay in the held offer.
  out.key("version").optional_string(found ? &found->version : nullptr);
  out.key("notes").optional_string(found && found->notes ? &*found->notes : nullptr);
  out.key("date").optional_string(date ? &*date : nullptr);
  out.end_object();
  return out.take();
}

}  // namespace quarnel
