/*
 * Turns a search request into one run of the PowerShell script and its result into an Answer. The
 * query is cleaned and the provider reduced to a known key, then both go to the script as
 * environment variables. Success needs exit code 0 and an output that starts with "OK:";
 * everything else becomes an error text for the user. The command bound at the end supplies the
 * process runner and the system root, so the rest can run with other ones.
 */
#include "core/handoff/rekordbox_handoff.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/records/json_writer.h"
#include "core/records/utf8.h"

namespace quarnel {

namespace {

// Counts decoded characters, not bytes, and includes the single spaces left by collapsing.
constexpr std::size_t kQueryCharacters = 220;
constexpr const char* kStartFailure = "Impossible de lancer le handoff Rekordbox : ";

struct Provider {
  std::string_view key;
  std::string_view label;
};

// The script has its own table of patterns under these same keys, so a new service needs an entry
// in both. A key listed only here would make the script fall back to the collection search.
constexpr std::array<Provider, 6> kProviders{{{"tidal", "TIDAL"},
                                              {"spotify", "Spotify"},
                                              {"beatport", "Beatport"},
                                              {"soundcloud", "SoundCloud"},
                                              {"beatsource", "Beatsource"},
                                              {"applemusic", "Apple Music"}}};

bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

bool is_white_space(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\v\f");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

Result<std::string> validate_rekordbox_query(std::string_view query) {
  // Repairing the text first means the decoding below only meets well-formed sequences.
  const std::string text = records::lossy_utf8(query);
  std::string cleaned;
  std::size_t characters = 0;
  bool pending_space = false;
  for (std::size_t at = 0; at < text.size() && characters < kQueryCharacters;) {
    const std::size_t length = records::utf8_sequence_length(text, at);
    const char32_t c = records::utf8_decode(text, at, length);
    at += length;
    // Control characters vanish without leaving a space, and this test comes before the one for
    // white space: "a\tb" becomes "ab", while "a  b" becomes "a b".
    if (is_control(c)) continue;
    if (is_white_space(c)) {
      // A space is only owed here and is written when a later character arrives, so leading white
      // space leaves nothing and a run leaves one: "  ab   cd" becomes "ab cd", which counts as 5
      // characters.
      pending_space = !cleaned.empty();
      continue;
    }
    if (pending_space) {
      cleaned.push_back(' ');
      pending_space = false;
      if (++characters == kQueryCharacters) break;
    }
    records::append_utf8(cleaned, c);
    ++characters;
  }
  if (cleaned.size() < 2) return failure("Recherche Rekordbox vide ou trop courte.");
  return cleaned;
}

std::string normalize_handoff_provider(const std::optional<std::string>& provider) {
  // A missing provider is treated like an empty one and ends as "streaming"; " TIDAL " ends as
  // "tidal".
  std::string key = trimmed(provider.value_or(""));
  // Lowers ASCII letters only, by hand: the result does not depend on the locale, and bytes of
  // longer UTF-8 sequences stay as they are.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  for (const Provider& known : kProviders)
    if (key == known.key) return key;
  return "streaming";
}

std::string handoff_provider_label(const std::string& key) {
  for (const Provider& known : kProviders)
    if (key == known.key) return std::string(known.label);
  // "streaming" is not in the table, so a search of the collection gets this label.
  return "Collection";
}

std::optional<std::filesystem::path> powershell_program(const std::optional<std::string>& system_root) {
  if (!system_root || system_root->empty()) return std::nullopt;
  // Named by its full path: a bare name would let the program search order pick a planted copy.
  std::filesystem::path program =
      std::filesystem::path(*system_root) / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe";
  std::error_code error;
  // With the error_code overload, a look-up that fails counts as a missing program instead of
  // throwing.
  if (!std::filesystem::is_regular_file(program, error)) return std::nullopt;
  return program;
}

Answer rekordbox_search_handoff(CapturedProcesses& processes, const std::optional<std::string>& system_root,
                                std::string_view query, const std::optional<std::string>& provider) {
  // Checked before anything else, so an unusable query never starts a process.
  auto cleaned = validate_rekordbox_query(query);
  if (!cleaned) return Answer::error(cleaned.error());
  const std::string key = normalize_handoff_provider(provider);
  const auto program = powershell_program(system_root);
  if (!program)
    return Answer::error(std::string(kStartFailure) +
                         "PowerShell est introuvable, le handoff n'est pas disponible sur ce système.");

  // The query travels as an environment variable and is never pasted into the script text, so
  // quotes or dollar signs in it need no escaping. The variable names must match those the script
  // reads.
  CapturedCommand command{*program,
                          {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                           std::string(rekordbox_search_script())},
                          {{"VEXMORA_REKORDBOX_QUERY", *cleaned}, {"VEXMORA_REKORDBOX_PROVIDER", key}}};
  const auto run = processes.run(command);
  // Here the process gave no result at all. A script that ran and threw is caught by the exit code
  // below, with its message taken from standard error.
  if (!run) return Answer::error(kStartFailure + run.error());
  if (run->exit_code != 0) {
    std::string error = trimmed(records::lossy_utf8(run->standard_error));
    return Answer::error(error.empty() ? "Recherche Rekordbox impossible." : error);
  }
  const std::string output = trimmed(records::lossy_utf8(run->standard_output));
  // Exit code 0 alone is not enough: the script prints this line after it has read the query back
  // from a field. In "OK:tidal:UIA_VALUE" only the prefix is tested; the label comes from the key.
  if (output.size() > 2 && output.rfind("OK:", 0) == 0) {
    std::string answer;
    records::append_json_string(answer,
                                "Recherche Rekordbox remplie (" + handoff_provider_label(key) + ") : " + *cleaned);
    return Answer::json(std::move(answer));
  }
  return Answer::error("Quarnel n'a pas pu confirmer l'ecriture dans la recherche Rekordbox.");
}

void bind_rekordbox_handoff_command(Dispatcher& dispatcher) {
  dispatcher.bind("native_rekordbox_search_handoff", [](const CommandContext& context, const DecodedArgs& args) {
    // getenv answers null for an unset variable, which must not reach std::string. It becomes an
    // empty optional, and the handoff then reports PowerShell as not found.
    const char* system_root = std::getenv("SystemRoot");
    return rekordbox_search_handoff(*context.services.states.get<HandoffProcesses>().processes,
                                    system_root ? std::optional<std::string>(system_root) : std::nullopt,
                                    args.text("query"), args.optional_text("provider"));
  });
}

}  // namespace quarnel
