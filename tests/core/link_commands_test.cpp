/*
 * Covers the address parser and the three commands that open pages in the browser. Each command is
 * given a fake opener, so a test sees both the answer and the exact address handed on. Addresses
 * are parsed to their normal form first, and the checks on site, port and user name apply to that
 * form, not to the text typed. The allowed sites and the store come from the application
 * configuration.
 */
#include "core/links/link_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/links/web_url.h"
#include "support/host_fakes.h"

namespace quarnel {
namespace {

// A reference into the application configuration, so these tests depend on the sites listed there.
const LinkSettings& links() { return application_configuration().links; }

TEST(WebUrl, ParsesAsTheUrlStandardDoes) {
  struct Case {
    const char* input;
    // Empty when the text must be refused; otherwise the normal form.
    std::optional<std::string> href;
  };
  // The second row shows most steps at once: outer spaces go, scheme and host become lower case,
  // the default port 443 is dropped and /a/../b/./c shrinks to /b/c. In the row with 0x7f.1 the
  // host is read as a number: 0x7f is 127 and the last part fills the remaining three bytes,
  // giving 127.0.0.1.
  for (const Case& c : {
           Case{"https://www.beatport.com/track/x/1", "https://www.beatport.com/track/x/1"},
           Case{"  HTTPS://WWW.Beatport.COM:443/a/../b/./c?x=1#f  ", "https://www.beatport.com/b/c?x=1#f"},
           Case{"https:\\\\open.spotify.com\\track\\1", "https://open.spotify.com/track/1"},
           Case{"https://open.spo\ttify.com/tr\nack", "https://open.spotify.com/track"},
           Case{"https://%62eatport.com/", "https://beatport.com/"},
           Case{"http://deezer.com:80", "http://deezer.com/"},
           Case{"https://deezer.com:8443/", "https://deezer.com:8443/"},
           Case{"https://user:pw@deezer.com/", "https://user:pw@deezer.com/"},
           Case{"https://a@b@deezer.com/", "https://a%40b@deezer.com/"},
           Case{"https://deezer.com/a b?q=c d", "https://deezer.com/a%20b?q=c%20d"},
           Case{"https://0x7f.1/", "https://127.0.0.1/"},
           Case{"https://1.2.3.999/", std::nullopt},
           Case{"https://deezer.com:99999/", std::nullopt},
           Case{"https://dee zer.com/", std::nullopt},
           Case{"https:///", std::nullopt},
           Case{"https://bücher.de/", std::nullopt},
           Case{"ftp://deezer.com/", std::nullopt},
           Case{"deezer.com/track", std::nullopt},
           Case{"just some words", std::nullopt},
       }) {
    const auto url = parse_web_url(c.input);
    EXPECT_EQ(url ? std::optional(url->href()) : std::nullopt, c.href) << c.input;
  }
}

TEST(WebUrl, FormEncodingAndQueryValues) {
  // Spaces become "+", the signs * - . _ stay as they are, and é is written as its two UTF-8
  // bytes.
  EXPECT_EQ(form_urlencode("deep house & tech*-._ é/"), "deep+house+%26+tech*-._+%C3%A9%2F");
  // The first q wins over the later one, and its "+" is read back as a space.
  EXPECT_EQ(first_query_value("a=1&q=deep+house&q=other", "q"), "deep house");
  EXPECT_EQ(first_query_value("q=%C3%A9t%C3%A9", "q"), "été");
  EXPECT_EQ(first_query_value("a=1", "q"), std::nullopt);
}

TEST(ListeningLinks, OnlyPlainAddressesOfTheAllowedSitesOpen) {
  struct Case {
    const char* url;
    const char* opened;  // null: refused
  };
  // A site matches as a whole name or after a dot, so fr.beatport.com passes while notbeatport.com
  // does not. Text before "@" is a user name, not the host, and a backslash counts as a slash, so
  // the row with "\\@" has the host evil.example.
  for (const Case& c : {
           Case{"https://open.spotify.com/track/1", "https://open.spotify.com/track/1"},
           Case{"https://fr.beatport.com/track/x/1", "https://fr.beatport.com/track/x/1"},
           Case{"http://MUSIC.AMAZON.DE:80/albums/1", "http://music.amazon.de/albums/1"},
           Case{"https:\\\\tidal.com\\browse", "https://tidal.com/browse"},
           Case{"https://notbeatport.com/x", nullptr},
           Case{"https://beatport.com.evil.example/x", nullptr},
           Case{"https://beatport.com@evil.example/x", nullptr},
           Case{"https://evil.example\\@beatport.com/x", nullptr},
           Case{"https://user@beatport.com/x", nullptr},
           Case{"https://:pw@beatport.com/x", nullptr},
           Case{"https://beatport.com:8443/x", nullptr},
           Case{"ftp://beatport.com/x", nullptr},
           Case{"file:///etc/passwd", nullptr},
           Case{"javascript:alert(1)", nullptr},
           Case{"beatport.com/x", nullptr},
           Case{"music.apple.com", nullptr},
       }) {
    testing::UrlOpener opener;
    const Answer answer = open_listening_link(opener, links(), c.url);
    if (c.opened) {
      EXPECT_TRUE(answer.ok) << c.url;
      // Success answers with the opened address as a JSON string, in normal form; a refusal is the
      // bare error text.
      EXPECT_EQ(answer.text, std::string("\"") + c.opened + "\"") << c.url;
      EXPECT_EQ(opener.opened, std::vector<std::string>{c.opened}) << c.url;
    } else {
      EXPECT_EQ(answer.text, "INVALID_LISTENING_LINK") << c.url;
      EXPECT_TRUE(opener.opened.empty()) << c.url;
    }
  }
}

TEST(SoundcloudLinks, PagesOpenAsTheyAreAndSearchesAreBuilt) {
  struct Case {
    const char* artist;
    const char* title;
    // No address and an empty one both lead to a search by artist and title.
    std::optional<std::string> url;
    const char* answer;  // the address opened, or the error text
    bool ok;
  };
  const std::string long_title(600, 'a');
  // An artist page is opened as given. A search address is rebuilt: its q is encoded anew, so
  // deep%20house becomes deep+house, and without a q the search falls back to "A - B". When one of
  // artist and title is blank the other stands alone without the dash, and when no words are left
  // at all the answer is EMPTY_SEARCH.
  for (const Case& c : {
           Case{"A", "B", "https://soundcloud.com/artist/track", "https://soundcloud.com/artist/track", true},
           Case{"A", "B", "https://m.soundcloud.com/search", "https://soundcloud.com/search/sounds?q=A+-+B", true},
           Case{"", "", "https://soundcloud.com/search/sounds?q=deep%20house",
                "https://soundcloud.com/search/sounds?q=deep+house", true},
           Case{"  Kiko ", " ", std::string(), "https://soundcloud.com/search/sounds?q=Kiko", true},
           Case{"Él", "Été", std::nullopt, "https://soundcloud.com/search/sounds?q=%C3%89l+-+%C3%89t%C3%A9", true},
           Case{"", "", "https://soundcloud.com/search", "EMPTY_SEARCH", false},
           Case{" ", "", std::nullopt, "EMPTY_SEARCH", false},
           Case{"A", "B", "http://soundcloud.com/artist", "INVALID_SOUNDCLOUD_URL", false},
           Case{"A", "B", "https://soundcloud.com:444/artist", "INVALID_SOUNDCLOUD_URL", false},
           Case{"A", "B", "https://x@soundcloud.com/artist", "INVALID_SOUNDCLOUD_URL", false},
           Case{"A", "B", "https://evilsoundcloud.com/artist", "INVALID_SOUNDCLOUD_URL", false},
           Case{"A", "B", "not a url", "INVALID_SOUNDCLOUD_URL", false},
       }) {
    testing::UrlOpener opener;
    const Answer answer = open_soundcloud(opener, links(), c.artist, c.title, c.url);
    EXPECT_EQ(answer.ok, c.ok) << c.answer;
    EXPECT_EQ(answer.text, c.ok ? std::string("\"") + c.answer + "\"" : std::string(c.answer));
    // An error must not open anything, so the count is checked along with the answer.
    EXPECT_EQ(opener.opened.size(), c.ok ? 1u : 0u) << c.answer;
  }
  testing::UrlOpener opener;
  ASSERT_TRUE(open_soundcloud(opener, links(), "", long_title, std::nullopt).ok);
  // 600 letters go in and 500 come out: the search text is cut, not refused.
  EXPECT_EQ(opener.opened.at(0), "https://soundcloud.com/search/sounds?q=" + std::string(500, 'a'));
}

TEST(StoreLinks, SearchIsTrimmedCutAndEncoded) {
  testing::UrlOpener opener;
  // Blank text is no error here, unlike for SoundCloud: the plain music page opens.
  EXPECT_EQ(open_store_search(opener, links(), "   ").text, "null");
  EXPECT_EQ(open_store_search(opener, links(), " deep & house ").text, "null");
  EXPECT_EQ(open_store_search(opener, links(), std::string(300, 'e')).text, "null");
  const std::string music = "https://" + links().store + "/music";
  // The last search had 300 letters and keeps 240. The "&" is encoded, or it would end the query
  // value.
  EXPECT_EQ(opener.opened, (std::vector<std::string>{music, music + "?query=deep+%26+house",
                                                     music + "?query=" + std::string(240, 'e')}));
  // The same opener failure is reported differently: the store search puts its own sentence in
  // front, the listening link passes the text through.
  opener.failure = "no browser";
  EXPECT_EQ(open_store_search(opener, links(), "x").text, "Le navigateur Windows n’a pas pu s’ouvrir : no browser");
  EXPECT_EQ(open_listening_link(opener, links(), "https://deezer.com/").text, "no browser");
}

}  // namespace
}  // namespace quarnel
