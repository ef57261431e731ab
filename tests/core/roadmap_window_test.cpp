#include "core/windows/roadmap_window.h"

#include <gtest/gtest.h>

#include "core/records/json_writer.h"
#include "support/host_fakes.h"

namespace quarnel {
namespace {

using testing::SentEvent;

std::string args(const std::string& html, const std::string& title) {
  records::JsonWriter out;
  out.begin_object().key("html").string(html).key("title").string(title).end_object();
  return out.take();
}

std::string quoted(const std::string& text) {
  records::JsonWriter out;
  out.string(text);
  return out.take();
}

class RoadmapWindowTest : public ::testing::Test {
 protected:
  RoadmapWindowTest() : host(Host::create(fakes.ports(), testing::test_folders())) {}

  std::string open(const std::string& html, const std::string& title = "") {
    return testing::call(*host, "native_open_roadmap_window", args(html, title));
  }
  std::string content() { return testing::call(*host, "native_roadmap_content", "{}"); }

  testing::FakePorts fakes;
  std::unique_ptr<Host> host;
};

TEST_F(RoadmapWindowTest, TheStoreRefusesEmptyAndOversizeTextsAndKeepsTheLastGoodOne) {
  EXPECT_EQ(content(), "\"\"");
  // "é" is two bytes: the limit counts bytes, not characters.
  const std::string at_limit = "<p>" + std::string(kRoadmapMaxBytes - 3 - 2, 'a') + "é";
  ASSERT_EQ(at_limit.size(), kRoadmapMaxBytes);
  EXPECT_EQ(open(at_limit), "null");
  EXPECT_EQ(open(at_limit + "a"), "error: Feuille de route trop volumineuse");
  EXPECT_EQ(content(), quoted(at_limit));

  for (const std::string blank : {"", "  \n\t\r\n ", "\xC2\xA0\xE3\x80\x80 "}) {
    EXPECT_EQ(open(blank), "error: Feuille de route vide");
  }
  EXPECT_EQ(content(), quoted(at_limit));

  EXPECT_EQ(open("  <main>x</main>\n"), "null");
  EXPECT_EQ(content(), quoted("  <main>x</main>\n")) << "stored untrimmed";
}

TEST(RoadmapWindowTitle, ControlCharactersAreSkippedAndEightyCharactersKept) {
  const std::string eighty(80, 'x');
  const struct {
    std::string title, expected;
  } cases[] = {
      {"", "Quarnel · Feuille de route"},
      {"\x01\x1F\x7F\xC2\x85\xC2\x9F", "Quarnel · Feuille de route"},
      {"  Samedi\tsoir\n ", "Quarnel · Feuille de route · Samedisoir"},
      {eighty + "yyyyyyyyyyyyyyyyyyyy", "Quarnel · Feuille de route · " + eighty},
      // Controls do not count toward the 80; the cut happens before trimming.
      {"\t\t" + std::string(79, 'x') + " z", "Quarnel · Feuille de route · " + std::string(79, 'x')},
      {"Club “Nuit” · été", "Quarnel · Feuille de route · Club “Nuit” · été"},
  };
  for (const auto& c : cases) EXPECT_EQ(roadmap_window_title(c.title), c.expected) << c.title;
}

TEST(RoadmapWindowPlacement, CentredOnTheMonitorAndNeverBeforeItsCorner) {
  const struct {
    ScreenRect monitor, size;
    int x, y;
  } cases[] = {
      {{0, 0, 1920, 1080}, {0, 0, 940, 1000}, 490, 40},
      {{1920, 0, 2560, 1440}, {0, 0, 940, 1001}, 1920 + 810, 219},  // second monitor; 439 / 2 truncates
      {{0, 0, 800, 600}, {0, 0, 940, 1000}, 0, 0},                  // larger than the monitor
      {{-1280, -200, 1280, 1024}, {0, 0, 941, 1000}, -1280 + 169, -188},
  };
  for (const auto& c : cases) {
    const ScreenRect place = centred_on(c.monitor, c.size);
    EXPECT_EQ(place.x, c.x);
    EXPECT_EQ(place.y, c.y);
  }
}

TEST_F(RoadmapWindowTest, AFirstRequestCreatesThePlacedWindowAndASecondRefreshesIt) {
  fakes.windows.current = Monitor{"two", {1920, 0}, {2560, 1440}, {1920, 0}, {2560, 1400}, 1.0};
  EXPECT_EQ(open("<main>1</main>", "Samedi"), "null");
  EXPECT_EQ(fakes.windows.taken(),
            (std::vector<std::string>{"create roadmap Quarnel · Feuille de route · Samedi", "move roadmap 2730,220"}));
  ASSERT_EQ(fakes.windows.created.size(), 1u);
  const WindowDefinition& made = fakes.windows.created.front();
  EXPECT_EQ(made.page, "roadmap-window.html");
  EXPECT_EQ(std::make_pair(made.width, made.height), std::make_pair(940, 1000));
  EXPECT_EQ(std::make_pair(made.min_width, made.min_height), std::make_pair(520, 420));
  EXPECT_TRUE(fakes.events.taken().empty()) << "a new page reads the content itself";

  EXPECT_EQ(open("<main>2</main>", "Dimanche"), "null");
  EXPECT_EQ(fakes.windows.taken(), (std::vector<std::string>{"title roadmap Quarnel · Feuille de route · Dimanche",
                                                             "show roadmap", "unminimize roadmap", "focus roadmap"}));
  EXPECT_EQ(fakes.events.taken(), (std::vector<SentEvent>{{"vexmora-roadmap-updated", "null", "roadmap"}}));
  EXPECT_EQ(content(), quoted("<main>2</main>"));
}

TEST_F(RoadmapWindowTest, AWindowThatCannotBeReadOrBuiltIsReported) {
  // Without the monitor the framework's own placement stays.
  fakes.windows.current = std::nullopt;
  EXPECT_EQ(open("<main>1</main>"), "null");
  EXPECT_EQ(fakes.windows.taken(), (std::vector<std::string>{"create roadmap Quarnel · Feuille de route"}));

  fakes.windows.open.erase("roadmap");
  fakes.windows.create_failure = "no display";
  EXPECT_EQ(open("<main>2</main>"), "error: Feuille de route : no display");
  EXPECT_EQ(content(), quoted("<main>2</main>")) << "the text is stored before the window is made";
}

}  // namespace
}  // namespace quarnel
