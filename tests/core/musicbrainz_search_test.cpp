/*
 * Drives the MusicBrainz search against a scripted HTTP fake and a fake clock, so pacing and
 * retries are checked without network or sleeping. Queued answers go in through the script, the
 * search consumes them, and the recorded requests carry the URL, headers, options and send time
 * that the tests compare. The wait callback moves the same clock that stamps the requests, which
 * is how a requested wait turns into a measurable gap between two of them.
 */
#include "core/cover_search/musicbrainz_search.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/host_fakes.h"

namespace quarnel {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::FakeHttp;

Result<WebResponse> answer(int status, std::string body = "{}") { return WebResponse{status, std::move(body), false}; }

// Members initialise in declaration order: the clock must exist before the HTTP fake that points
// to it, and the search comes last because it is built from the others.
struct SearchFixture : ::testing::Test {
  FakeClock clock;
  FakeHttp http{&clock};
  MusicBrainzPacing pacing;
  std::vector<std::chrono::nanoseconds> waits;
  MusicBrainzSearch search{http,
                           clock,
                           pacing,
                           [this](std::chrono::nanoseconds wait) {
                             // Recording the wait lets a test tell "did not wait" from "waited";
                             // advancing the clock makes the wait take effect.
                             waits.push_back(wait);
                             clock.advance(wait);
                           },
                           "mb.test:8443",
                           "Quarnel/4.0.44 ( https://quarnel.app )"};
};

TEST(MusicBrainzUrl, ChecksTheQueryAndEncodesItAsAForm) {
  EXPECT_EQ(*build_musicbrainz_url("h", "  recording:\"Caf\xC3\xA9 & Co\" AND artist:\"A/B\"\t"),
            "https://h/ws/2/recording?query=recording%3A%22Caf%C3%A9+%26+Co%22+AND+artist%3A%22A%2FB%22"
            "&fmt=json&limit=10");
  std::string letters;
  for (int i = 0; i < 400; ++i) letters += "\xC3\xA9";  // 400 two-byte letters, 800 bytes
  EXPECT_TRUE(build_musicbrainz_url("h", letters).ok());
  // The limit is inclusive: 400 letters pass and the 401st is refused. Whitespace alone counts as
  // empty, because the query is trimmed first.
  for (const std::string& refused : {letters + "\xC3\xA9", std::string(" \t\n "), std::string()}) {
    auto url = build_musicbrainz_url("h", refused);
    ASSERT_FALSE(url.ok()) << refused.size();
    EXPECT_EQ(url.error(), "Recherche vide ou trop longue");
  }
}

TEST_F(SearchFixture, SendsOneGetWithTheServicesHeaders) {
  http.script.push_back(answer(200, "{\"recordings\":[]}"));
  auto body = search_musicbrainz(search, "recording:\"X\"");
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, "{\"recordings\":[]}");
  ASSERT_EQ(http.received.size(), 1u);
  const auto& got = http.received[0];
  EXPECT_EQ(got.url, "https://mb.test:8443/ws/2/recording?query=recording%3A%22X%22&fmt=json&limit=10");
  EXPECT_EQ(got.headers, (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/json"}}));
  EXPECT_EQ(got.options.user_agent, "Quarnel/4.0.44 ( https://quarnel.app )");
  EXPECT_EQ(got.options.connect_timeout, 5s);
  EXPECT_EQ(got.options.total_timeout, 12s);
  EXPECT_TRUE(waits.empty());
}

TEST_F(SearchFixture, PacesRequestsAcrossCallsAndCountsFailedOnes) {
  // A failed request still uses up its slot, so the next call goes out exactly one gap later.
  http.script.push_back(failure("connexion refusée"));
  http.script.push_back(answer(200));
  EXPECT_EQ(search_musicbrainz(search, "a").error(), "connexion refusée");
  ASSERT_TRUE(search_musicbrainz(search, "b").ok());
  ASSERT_EQ(http.received.size(), 2u);
  EXPECT_EQ(http.received[1].at - http.received[0].at, kMusicBrainzGap);

  clock.advance(5s);
  http.script.push_back(answer(200));
  waits.clear();
  ASSERT_TRUE(search_musicbrainz(search, "c").ok());
  EXPECT_TRUE(waits.empty());
}

TEST(MusicBrainzPacingTest, SimultaneousCallersGetSlotsOneGapApart) {
  FakeClock clock;
  MusicBrainzPacing pacing;
  std::vector<std::chrono::nanoseconds> waits(3);
  std::vector<std::thread> callers;
  // The clock stands still here, so reserve must book each slot itself. Each thread writes its own
  // element of a vector sized beforehand, so the threads share only the pacing.
  for (auto& wait : waits) callers.emplace_back([&] { wait = pacing.reserve(clock); });
  for (auto& caller : callers) caller.join();
  // Which thread gets which slot is not fixed; sorting leaves 0, 1 and 2 gaps to compare.
  std::sort(waits.begin(), waits.end());
  EXPECT_EQ(waits, (std::vector<std::chrono::nanoseconds>{0ns, kMusicBrainzGap, 2 * kMusicBrainzGap}));
}

TEST_F(SearchFixture, RetriesOneServiceUnavailableAndReportsOtherStatuses) {
  struct Case {
    std::vector<Result<WebResponse>> script;
    bool ok;
    std::string text;
    std::size_t requests;
  };
  std::vector<Case> cases;
  cases.push_back({{answer(503, "busy"), answer(200, "second")}, true, "second", 2});
  cases.push_back({{answer(503, "busy"), answer(503, "busy")}, false, "MusicBrainz 503", 2});
  // The error carries the status but nothing of the body.
  cases.push_back({{answer(404, "<html>secret page</html>")}, false, "MusicBrainz 404", 1});
  // A lone E9 byte is not valid UTF-8 and comes back as U+FFFD.
  cases.push_back({{answer(200, std::string("caf\xE9!"))}, true, "caf\xEF\xBF\xBD!", 1});
  cases.push_back(
      {{answer(200, std::string(kMusicBrainzBodyCap + 1, 'x'))}, false, "Réponse MusicBrainz trop longue", 1});
  for (auto& c : cases) {
    http.received.clear();
    waits.clear();
    http.script = std::move(c.script);
    auto body = search_musicbrainz(search, "q");
    ASSERT_EQ(body.ok(), c.ok) << c.text;
    EXPECT_EQ(body.ok() ? *body : body.error(), c.text);
    ASSERT_EQ(http.received.size(), c.requests) << c.text;
    // A retry keeps at least twice the usual distance.
    if (c.requests == 2) {
      EXPECT_GE(http.received[1].at - http.received[0].at, 2 * kMusicBrainzGap) << c.text;
    }
    // Pacing is shared by the cases, so time moves on before the next one.
    clock.advance(10s);
  }
}

}  // namespace
}  // namespace quarnel
