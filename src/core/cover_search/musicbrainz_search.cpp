/*
 * Runs a text search for recordings against MusicBrainz and hands the answer's body to the page.
 * The command handler gathers the process's services and settings, then search_musicbrainz checks
 * the query, waits for its turn, sends the request and repeats it once if the service is busy. The
 * pacing object is the state that searches share, so each request must reserve a slot before it is
 * sent. Failures travel back as error texts.
 */
#include "core/cover_search/musicbrainz_search.h"

#include <thread>

#include "core/app/host_services.h"
#include "core/config/app_config.h"
#include "core/config/test_settings.h"
#include "core/dispatch/dispatcher.h"
#include "core/records/json_writer.h"
#include "core/records/utf8.h"

namespace quarnel {
namespace {

constexpr std::size_t kMaxQueryCharacters = 400;
constexpr const char* kBadQuery = "Recherche vide ou trop longue";

// Strips ASCII blanks only. The result is a view into the caller's text, and a text of nothing but
// blanks gives an empty one.
std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Counts characters instead of bytes by skipping UTF-8 continuation bytes (binary 10xxxxxx): "é"
// is the bytes C3 A9 and counts once.
std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

void append_form_encoded(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (const char c : text) {
    // char may be signed, and a negative value would index outside the hex table. As unsigned
    // bytes, "é a" becomes "%C3%A9+a".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '*' ||
        byte == '-' || byte == '.' || byte == '_') {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
}

}  // namespace

// Books a slot under the lock but leaves the waiting to the caller, so simultaneous callers get
// slots one gap apart without blocking each other here. With a first call at 0 ms, two more at 300
// ms get the slots 1100 and 2200 and wait 800 and 1900 ms.
std::chrono::nanoseconds MusicBrainzPacing::reserve(const Clock& clock) {
  std::lock_guard lock(mutex_);
  const auto now = clock.steady_now();
  const auto earliest = latest_ ? *latest_ + kMusicBrainzGap : now;
  const auto scheduled = std::max(now, earliest);
  latest_ = scheduled;
  return scheduled - now;
}

MusicBrainzPacing& process_musicbrainz_pacing() {
  static MusicBrainzPacing pacing;
  return pacing;
}

Result<std::string> build_musicbrainz_url(std::string_view host, std::string_view query) {
  const std::string_view trimmed = trim(query);
  const std::size_t characters = scalar_count(trimmed);
  // The limit applies to the trimmed text before encoding, which can make the address several
  // times longer.
  if (characters == 0 || characters > kMaxQueryCharacters) return failure(kBadQuery);
  std::string url = "https://";
  url += host;
  url += "/ws/2/recording?query=";
  append_form_encoded(url, trimmed);
  url += "&fmt=json&limit=10";
  return url;
}

std::string musicbrainz_user_agent(std::string_view version, std::string_view web_address) {
  std::string agent = "Quarnel/";
  agent += version;
  agent += " ( ";
  agent += web_address;
  agent += " )";
  return agent;
}

Result<std::string> search_musicbrainz(const MusicBrainzSearch& search, std::string_view query) {
  auto url = build_musicbrainz_url(search.host, query);
  if (!url) return failure(url.take_error());
  // Comes after the query check, so a refused query uses up no slot.
  if (const auto wait = search.pacing.reserve(search.clock); wait.count() > 0) search.sleep(wait);

  auto client = search.http.client({search.user_agent, std::chrono::seconds(5), std::chrono::seconds(12)});
  if (!client) return failure(client.take_error());
  WebRequest request;
  request.url = *url;
  request.headers = {{"Accept", "application/json"}};
  request.body_cap = kMusicBrainzBodyCap;
  auto response = (*client)->get(request);
  if (!response) return failure(response.take_error());
  if (response->status == 503) {
    // A busy answer costs a new slot plus one extra gap. If the first request went out at 0 ms and
    // the 503 came at 200 ms, with no other search between, the sleep is 900 + 1100 = 2000 ms. A
    // second 503 is not retried and ends in the status error below.
    search.sleep(search.pacing.reserve(search.clock) + kMusicBrainzGap);
    response = (*client)->get(request);
    if (!response) return failure(response.take_error());
  }
  if (response->status < 200 || response->status > 299)
    return failure("MusicBrainz " + std::to_string(response->status));
  // One answer may not fill the host's memory; a real search answer is far smaller.
  if (response->body_over_cap) return failure("Réponse MusicBrainz trop longue");
  return records::lossy_utf8(response->body);
}

void bind_cover_search_commands(Dispatcher& dispatcher) {
  // The handler blocks its thread while it sleeps and while the request runs.
  dispatcher.bind_on_pool("native_musicbrainz_search", [](const CommandContext& context, const DecodedArgs& args) {
    const ApplicationConfiguration& config = application_configuration();
    const TestSettings test = read_test_settings();
    const MusicBrainzSearch search{context.services.http,
                                   context.services.clock,
                                   process_musicbrainz_pacing(),
                                   [](std::chrono::nanoseconds wait) { std::this_thread::sleep_for(wait); },
                                   test.cover_services_host.value_or(config.covers.musicbrainz_host),
                                   musicbrainz_user_agent(config.package.version, config.covers.web_address)};
    auto body = search_musicbrainz(search, args.text("query"));
    if (!body) return Answer::error(body.take_error());
    records::JsonWriter out;
    // The body goes out as one JSON string, so the page receives text and has to parse it itself.
    out.string(*body);
    return Answer::json(out.take());
  });
}

}  // namespace quarnel
