/*
 * Drives ScriptedDialogs, which answers folder, file and yes/no requests from a JSON array instead
 * of showing windows. Requests take the entries one after another, and each request adds a JSON
 * line to a second file, which the test reads back through recorded(). The script may grow while
 * the object lives. A used-up, missing or malformed script counts as a cancelled dialog.
 */
#include "core/ports/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::read_text;
using testing_support::TempFolder;

// Parses one JSON value per line, in the order the requests were made. A line that is not valid
// JSON makes parse throw, which fails the calling test.
std::vector<nlohmann::json> recorded(const std::filesystem::path& script) {
  std::vector<nlohmann::json> lines;
  std::istringstream text(read_text(ScriptedDialogs::requests_file(script)));
  for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEachRequest) {
  TempFolder temp;
  // A null entry stands for a cancelled dialog, so save_file below returns nullopt although the
  // script still holds answers.
  const auto script = temp.write("script.json", R"(["/music", null, "yes", "no"])");
  ScriptedDialogs dialogs(script);
  EXPECT_EQ(dialogs.pick_folder("Choose"), "/music");
  EXPECT_EQ(dialogs.save_file("Export", "set.xml", {"XML", {"xml"}}, "/out"), std::nullopt);
  EXPECT_TRUE(dialogs.ask_yes_no("Quarnel", "Replace?\n/out/set.xml"));
  EXPECT_FALSE(dialogs.ask_yes_no("Quarnel", "Again?"));
  // Answers appended while the program runs are taken by the next requests.
  temp.write("script.json", R"(["/music", null, "yes", "no", "/in/set.xml"])");
  // The object was built when the script had four entries, so the fifth is found only if the file
  // is read again. The first four stay in place because answers are taken by position.
  EXPECT_EQ(dialogs.open_file("Open", {"XML", {"xml"}}), "/in/set.xml");
  EXPECT_EQ(dialogs.pick_folder("After the script"), std::nullopt);

  const auto lines = recorded(script);
  // Six requests, six lines: the last one found no answer left and is recorded all the same.
  ASSERT_EQ(lines.size(), 6u);
  // The whole object is compared, so fields that a folder request has no use for must still be
  // present, with empty values.
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"kind":"pick_folder","title":"Choose",
    "filter":{"name":"","extensions":[]},"defaultName":"","startingFolder":"","message":"","answer":"/music"})"));
  EXPECT_EQ(lines[1]["kind"], "save_file");
  EXPECT_EQ(lines[1]["defaultName"], "set.xml");
  EXPECT_EQ(lines[1]["filter"], nlohmann::json::parse(R"({"name":"XML","extensions":["xml"]})"));
  EXPECT_EQ(lines[1]["startingFolder"], "/out");
  EXPECT_EQ(lines[1]["answer"], nullptr);
  EXPECT_EQ(lines[2]["kind"], "yes_no");
  EXPECT_EQ(lines[2]["message"], "Replace?\n/out/set.xml");
  EXPECT_EQ(lines[3]["answer"], "no");
  EXPECT_EQ(lines[4]["answer"], "/in/set.xml");
  EXPECT_EQ(lines[5]["title"], "After the script");
}

TEST(ScriptedDialogs, AnUnusableScriptCancelsEveryDialog) {
  TempFolder temp;
  // Three kinds of bad script: text that does not parse, an object where an array is expected, and
  // an array whose entry is neither text nor null.
  for (const char* text : {"not json", R"({"answers":["/music"]})", "[42]"}) {
    const auto script = temp.write("script.json", text);
    EXPECT_EQ(ScriptedDialogs(script).pick_folder("t"), std::nullopt) << text;
  }
  EXPECT_EQ(ScriptedDialogs(temp / "missing.json").pick_folder("t"), std::nullopt);
}

}  // namespace
}  // namespace quarnel
