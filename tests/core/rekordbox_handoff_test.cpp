#include "core/handoff/rekordbox_handoff.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace quarnel {
namespace {

class RecordingProcesses final : public CapturedProcesses {
 public:
  Result<CapturedRun> run(const CapturedCommand& command) override {
    commands.push_back(command);
    if (start_failure) return failure(*start_failure);
    return outcome;
  }
  std::vector<CapturedCommand> commands;
  CapturedRun outcome;
  std::optional<std::string> start_failure;
};

class HandoffTest : public ::testing::Test {
 protected:
  HandoffTest() {
    temp.write("Windows/System32/WindowsPowerShell/v1.0/powershell.exe", "MZ");
    processes.outcome = {0, "OK:collection:UIA_VALUE\r\n", ""};
  }
  std::string handoff(std::string_view query, std::optional<std::string> provider = std::nullopt) {
    const Answer answer = rekordbox_search_handoff(processes, (temp / "Windows").string(), query, provider);
    return (answer.ok ? "" : "error: ") + answer.text;
  }
  testing_support::TempFolder temp;
  RecordingProcesses processes;
};

TEST_F(HandoffTest, CleansTheQueryBeforeAnyProcess) {
  // Control characters go before the split, so a tab joins its neighbours.
  EXPECT_EQ(validate_rekordbox_query("  Daft\tPunk \n\n One\x01 More   Time ").value(), "DaftPunk One More Time");
  EXPECT_EQ(validate_rekordbox_query("a\xC2\xA0\xE3\x80\x80"
                                     "b")
                .value(),
            "a b");
  EXPECT_EQ(validate_rekordbox_query("\xC2\x85\x7F"
                                     "ab\xC2\x9F")
                .value(),
            "ab");
  EXPECT_EQ(validate_rekordbox_query(std::string(300, 'x')).value(), std::string(220, 'x'));
  EXPECT_EQ(validate_rekordbox_query(std::string(10'000'000, 'y')).value().size(), 220u);
  EXPECT_EQ(validate_rekordbox_query(std::string(219, 'e') + " tail").value(), std::string(219, 'e') + " ");
  EXPECT_EQ(validate_rekordbox_query("é").value(), "é");  // two bytes are enough
  for (const std::string& query :
       {std::string("\x01\x02\x1F \t"), std::string("a"), std::string(" b "), std::string()}) {
    EXPECT_EQ(handoff(query), "error: Recherche Rekordbox vide ou trop courte.");
  }
  EXPECT_TRUE(processes.commands.empty());
}

TEST_F(HandoffTest, ProvidersAndTheirLabels) {
  struct Case {
    std::optional<std::string> given;
    const char* key;
    const char* label;
  };
  for (const Case& c :
       {Case{"Beatport ", "beatport", "Beatport"}, Case{" TIDAL", "tidal", "TIDAL"},
        Case{"applemusic", "applemusic", "Apple Music"}, Case{"SoundCloud", "soundcloud", "SoundCloud"},
        Case{"spotify", "spotify", "Spotify"}, Case{"beatsource", "beatsource", "Beatsource"},
        Case{"deezer", "streaming", "Collection"}, Case{"", "streaming", "Collection"},
        Case{std::nullopt, "streaming", "Collection"}, Case{"apple music", "streaming", "Collection"}}) {
    EXPECT_EQ(normalize_handoff_provider(c.given), c.key);
    EXPECT_EQ(handoff("Artist Title", c.given),
              std::string("\"Recherche Rekordbox remplie (") + c.label + ") : Artist Title\"");
    EXPECT_EQ(processes.commands.back().added_environment,
              (std::vector<std::pair<std::string, std::string>>{{"VEXMORA_REKORDBOX_QUERY", "Artist Title"},
                                                                {"VEXMORA_REKORDBOX_PROVIDER", c.key}}));
  }
}

TEST_F(HandoffTest, RunsPowerShellByItsFullPathWithTheTextsOnlyInTheEnvironment) {
  handoff("Needle In The Hay", "tidal");
  ASSERT_EQ(processes.commands.size(), 1u);
  const CapturedCommand& command = processes.commands.front();
  EXPECT_EQ(command.program, temp / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe");
  ASSERT_EQ(command.arguments.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(command.arguments.begin(), command.arguments.begin() + 5),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"}));
  EXPECT_EQ(command.arguments[5], rekordbox_search_script());
  for (const auto& argument : command.arguments) EXPECT_EQ(argument.find("Needle"), std::string::npos);

  const std::string unavailable = "Impossible de lancer le handoff Rekordbox : ";
  for (const std::optional<std::string>& root : {std::optional<std::string>{}, std::optional<std::string>{""},
                                                 std::optional<std::string>{(temp / "Elsewhere").string()}}) {
    const Answer answer = rekordbox_search_handoff(processes, root, "Artist Title", std::nullopt);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text.rfind(unavailable, 0), 0u) << answer.text;
  }
  EXPECT_EQ(processes.commands.size(), 1u);
}

TEST_F(HandoffTest, OutcomeMapping) {
  struct Case {
    CapturedRun run;
    std::string expected;
  };
  for (const Case& c : {
           Case{{0, "", ""}, "error: Quarnel n'a pas pu confirmer l'ecriture dans la recherche Rekordbox."},
           Case{{0, "OK:", ""}, "\"Recherche Rekordbox remplie (Collection) : Artist Title\""},
           Case{{0, "ok:collection:", ""},
                "error: Quarnel n'a pas pu confirmer l'ecriture dans la recherche Rekordbox."},
           Case{{0, "  OK:tidal:\n", ""}, "\"Recherche Rekordbox remplie (Collection) : Artist Title\""},
           Case{{0, "Done", ""}, "error: Quarnel n'a pas pu confirmer l'ecriture dans la recherche Rekordbox."},
           Case{{1, "OK:collection:CLIPBOARD", "Rekordbox n est pas ouvert.\r\nAu caractere Ligne:8\r\n"},
                "error: Rekordbox n est pas ouvert.\r\nAu caractere Ligne:8"},
           Case{{1, "", " \r\n"}, "error: Recherche Rekordbox impossible."},
           Case{{1, "", "\xFF oops"}, "error: \xEF\xBF\xBD oops"},
       }) {
    processes.outcome = c.run;
    EXPECT_EQ(handoff("Artist Title"), c.expected) << c.run.standard_output << c.run.standard_error;
  }
  processes.start_failure = "Accès refusé.";
  EXPECT_EQ(handoff("Artist Title"), "error: Impossible de lancer le handoff Rekordbox : Accès refusé.");
}

}  // namespace
}  // namespace quarnel
