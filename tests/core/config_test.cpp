/*
 * Pins the built-in application configuration and the table of operations that each window may
 * call. The configuration tests compare fixed values and unpack the updater's public key down to
 * its raw bytes. The grant tests look at permissions from two sides: the yes or no answer for a
 * window and page, and the counts in the resolved table behind the windows. A deliberate change to
 * the configuration or the grants has to be made here as well.
 */
#include "core/config/app_config.h"
#include "core/config/grants.h"

#include <gtest/gtest.h>

#include <sodium.h>
#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace quarnel {
namespace {

// The window labels that every grant case is tried against. A label absent from a case's allowed
// list is expected to be refused.
const char* const windows[] = {"main", "live-float", "live-coach", "live-service", "roadmap"};

TEST(ApplicationConfiguration, IdentityAndMainWindow) {
  const auto& c = application_configuration();
  EXPECT_EQ(c.product_name, "Quarnel");
  EXPECT_EQ(c.version, "4.0.44");
  EXPECT_EQ(c.identifier, "com.vexmora.pro");
  EXPECT_EQ(c.package.package_name, "vexmora-pro");
  EXPECT_EQ(c.package.description, "Quarnel — appli DJ pour Windows, compatible Rekordbox");
  // The version is held both as text and as three numbers, and both have to move together.
  EXPECT_EQ((std::array{c.package.version_major, c.package.version_minor, c.package.version_patch}),
            (std::array{4, 0, 44}));
  // An ASSERT, because the checks below make sense only if the single window is there.
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& main = c.window("main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Quarnel");
  // The order is width, height, minimum width, minimum height.
  EXPECT_EQ((std::array{main.width, main.height, main.min_width, main.min_height}), (std::array{1440, 900, 980, 650}));
  EXPECT_TRUE(main.centered && main.resizable && main.visible);
  EXPECT_EQ(c.bridge.port, 47831);
}

TEST(ApplicationConfiguration, UpdaterCarriesAnEd25519MinisignPublicKey) {
  const auto& u = application_configuration().updater;
  ASSERT_EQ(u.endpoints.size(), 1u);
  // rfind() with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(u.endpoints[0].rfind("https://", 0), 0u);
  EXPECT_TRUE(u.endpoints[0].ends_with("/updates/latest.json"));
  EXPECT_EQ(u.windows_install_mode, "passive");
  ASSERT_EQ(u.pubkey.size(), 152u);

  // sodium_init() answers 1 when the library was already initialised, so 0 and 1 are both fine and
  // only a negative value is a failure.
  ASSERT_GE(sodium_init(), 0);
  // Decodes one layer of base64. The buffer is as long as the text, which is more than decoding
  // can need, and is then cut to the decoded size. No characters are ignored and no end pointer is
  // passed, so any stray character, even a newline, makes the decoding fail.
  auto base64 = [](const std::string& text) {
    std::string out(text.size(), '\0');
    size_t size = 0;
    EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                                nullptr, &size, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    out.resize(size);
    return out;
  };
  // The key is wrapped twice: the configured text decodes to a whole minisign key file, whose
  // second line is base64 again. The 152 characters hold at most 114 bytes.
  const std::string file = base64(u.pubkey);
  const auto newline = file.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_EQ(file.rfind("untrusted comment: ", 0), 0u);
  // Trailing newlines have to go before the second decoding, which would reject them.
  std::string key_line = file.substr(newline + 1);
  while (!key_line.empty() && key_line.back() == '\n') key_line.pop_back();
  const std::string key = base64(key_line);
  // A minisign public key is a two-byte algorithm mark, an eight-byte key id and the 32-byte
  // Ed25519 key, 42 bytes in all.
  ASSERT_EQ(key.size(), 2u + 8u + crypto_sign_PUBLICKEYBYTES);
  EXPECT_EQ(key.substr(0, 2), "Ed");
}

TEST(Grants, WindowsAndPagesThatMayCallEachOperation) {
  struct Case {
    std::string_view operation;
    std::vector<std::string_view> allowed;
  };
  // An empty list means that no window may call the operation, even from its own page.
  const std::vector<Case> cases = {
      {op::app_get_version, {"main", "live-float", "live-coach", "live-service", "roadmap"}},
      {op::app_get_name, {"main", "live-float", "live-coach", "live-service", "roadmap"}},
      {op::event_emit, {"main", "live-float", "live-coach", "live-service", "roadmap"}},
      {op::event_emit_to, {"main", "live-float", "live-coach", "live-service", "roadmap"}},
      {op::event_listen, {"main", "live-float", "live-coach", "live-service", "roadmap"}},
      {op::event_unlisten, {"main", "live-float", "live-coach", "live-service", "roadmap"}},
      {op::window_is_fullscreen, {"main", "live-float", "live-coach", "live-service", "roadmap"}},
      {op::window_set_fullscreen, {"main", "roadmap"}},
      {op::window_close, {"roadmap"}},
      {"window.set_always_on_top", {}},
      {"window.show", {}},
      {"dialog.open", {}},
      {"opener.open_url", {}},
      {"updater.check", {}},
  };
  for (const Case& c : cases) {
    for (const char* window : windows) {
      const bool expected = std::find(c.allowed.begin(), c.allowed.end(), window) != c.allowed.end();
      EXPECT_EQ(operation_allowed(c.operation, window, true), expected) << c.operation << " from " << window;
      // The last argument tells whether the page is the application's own. An outside page is
      // refused even in a window that holds the grant.
      EXPECT_FALSE(operation_allowed(c.operation, window, false)) << c.operation << " from an outside page";
    }
    // A label that is not among the known windows gets nothing, including the operations granted
    // to all five.
    EXPECT_FALSE(operation_allowed(c.operation, "other", true)) << c.operation;
  }
  EXPECT_EQ(operation_refusal_text("window.close"), "Command window.close not allowed by ACL");
}

TEST(Grants, ResolvedTableMatchesTheCapabilities) {
  ASSERT_EQ(core_default_operations().size(), 92u);
  ASSERT_EQ(grant_table().size(), 94u);
  std::map<std::string, int> per_window;
  std::map<std::string, std::size_t> grant_counts;
  for (const auto& entry : grant_table()) {
    grant_counts[entry.operation] = entry.grants.size();
    // A window can hold several grants for one operation, as the 9 grants of event.emit over five
    // windows show. The set counts each window once per operation.
    std::set<std::string> windows_of_operation;
    for (const auto& grant : entry.grants) windows_of_operation.insert(grant.window);
    for (const auto& window : windows_of_operation) ++per_window[window];
  }
  // Indexing a map with an absent name yields 0, so an operation missing from the table fails its
  // count here.
  EXPECT_EQ(grant_counts["event.emit"], 9u);
  EXPECT_EQ(grant_counts["event.listen"], 10u);
  EXPECT_EQ(grant_counts["window.is_fullscreen"], 7u);
  EXPECT_EQ(grant_counts["window.set_fullscreen"], 2u);
  EXPECT_EQ(grant_counts["window.close"], 1u);
  EXPECT_EQ(grant_counts["app.get_version"], 5u);
  // The totals fit together: roadmap has all 94 operations, main lacks window.close and has 93,
  // and the three live windows also lack window.set_fullscreen and have 92.
  EXPECT_EQ(per_window,
            (std::map<std::string, int>{
                {"live-coach", 92}, {"live-float", 92}, {"live-service", 92}, {"main", 93}, {"roadmap", 94}}));
  // Grants of one operation follow the capability identifiers sorted as text.
  const auto listen = std::find_if(grant_table().begin(), grant_table().end(),
                                   [](const auto& e) { return e.operation == "event.listen"; });
  std::vector<std::string> order;
  for (const auto& grant : listen->grants) order.push_back(grant.capability);
  // Equal neighbours count as sorted, so one capability may appear more than once.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

}  // namespace
}  // namespace quarnel
