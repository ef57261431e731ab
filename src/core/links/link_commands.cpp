#include "core/links/link_commands.h"

#include "core/app/host_services.h"
#include "core/config/test_settings.h"
#include "core/dispatch/dispatcher.h"
#include "core/links/web_url.h"
#include "core/records/json_writer.h"
#include "core/records/utf8.h"

namespace quarnel {
namespace {

constexpr std::size_t kSoundcloudSearchChars = 500;
constexpr std::size_t kStoreSearchChars = 240;

bool host_within(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  return host.size() > domain.size() + 1 && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

bool plain_address(const WebUrl& url) { return url.username.empty() && url.password.empty() && !url.port; }

bool is_blank_byte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trimmed(const std::string& text) {
  std::size_t start = 0, end = text.size();
  while (start < end && is_blank_byte(static_cast<unsigned char>(text[start]))) ++start;
  while (end > start && is_blank_byte(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(start, end - start);
}

// The first `count` characters (code points) of a UTF-8 text.
std::string first_chars(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) at += records::utf8_replaced_length(text, at);
  return text.substr(0, at);
}

std::string json_text(const std::string& text) {
  records::JsonWriter out;
  out.string(text);
  return out.take();
}

Answer opened(Opener& opener, const std::string& address) {
  if (auto failure = opener.open_url(address)) return Answer::error(*failure);
  return Answer::json(json_text(address));
}

}  // namespace

Answer open_listening_link(Opener& opener, const LinkSettings& links, const std::string& url) {
  auto parsed = parse_web_url(url);
  bool allowed = parsed && plain_address(*parsed);
  if (allowed) {
    allowed = false;
    for (const auto& site : links.listening_sites) allowed = allowed || host_within(parsed->host, site);
  }
  if (!allowed) return Answer::error("INVALID_LISTENING_LINK");
  return opened(opener, parsed->href());
}

Answer open_soundcloud(Opener& opener, const LinkSettings& links, const std::string& artist, const std::string& title,
                       const std::optional<std::string>& url) {
  std::string fallback;
  if (url && !url->empty()) {
    auto parsed = parse_web_url(*url);
    if (!parsed || parsed->scheme != "https" || !host_within(parsed->host, links.soundcloud) || !plain_address(*parsed))
      return Answer::error("INVALID_SOUNDCLOUD_URL");
    if (parsed->path.rfind("/search", 0) != 0) return opened(opener, parsed->href());
    if (parsed->query) fallback = first_query_value(*parsed->query, "q").value_or("");
  }
  const std::string artist_part = trimmed(artist), title_part = trimmed(title);
  std::string search = artist_part;
  if (!title_part.empty()) search += (search.empty() ? "" : " - ") + title_part;
  if (search.empty()) search = fallback;
  if (trimmed(search).empty()) return Answer::error("EMPTY_SEARCH");
  return opened(opener, "https://" + links.soundcloud +
                            "/search/sounds?q=" + form_urlencode(first_chars(search, kSoundcloudSearchChars)));
}

Answer open_store_search(Opener& opener, const LinkSettings& links, const std::string& query) {
  const std::string text = trimmed(query);
  std::string address = "https://" + links.store + "/music";
  if (!text.empty()) address += "?query=" + form_urlencode(first_chars(text, kStoreSearchChars));
  if (auto failure = opener.open_url(address))
    return Answer::error("Le navigateur Windows n’a pas pu s’ouvrir : " + *failure);
  return Answer::null_value();
}

void bind_link_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_open_listening_link", [](const CommandContext& context, const DecodedArgs& args) {
    return open_listening_link(context.services.opener, application_configuration().links, args.text("url"));
  });
  dispatcher.bind("native_open_soundcloud", [](const CommandContext& context, const DecodedArgs& args) {
    return open_soundcloud(context.services.opener, application_configuration().links, args.text("artist"),
                           args.text("title"), args.optional_text("url"));
  });
  dispatcher.bind("native_open_zove", [](const CommandContext& context, const DecodedArgs& args) {
    LinkSettings links = application_configuration().links;
    if (auto host = read_test_settings().store_host) links.store = *host;
    return open_store_search(context.services.opener, links, args.text("query"));
  });
}

}  // namespace quarnel
