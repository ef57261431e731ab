/*
 * Drives a real web engine page to check two behaviours of HostPage: a script's confirm() gets the
 * user's choice back as a plain value, and link navigation is held to the built-in pages. Dialog
 * calls land in a scripted object that logs them and returns a preset answer, so no person is
 * needed. Both tests call application() before building a fixture, because engine objects need the
 * application object to exist.
 */
#include "shell/web/host_page.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "shell/web/script_dialogs.h"
#include "web_engine_fixture.h"

namespace quarnel {
namespace {

using testing::application;

// Alerts and confirms go into one list, so a test can also check the order in which the two kinds
// were raised.
class ScriptedDialogs final : public ScriptDialogs {
 public:
  bool answer = false;
  QStringList shown;

  void alert(QWidget*, const QString&, const QString& message) override { shown << QStringLiteral("alert:") + message; }
  bool confirm(QWidget*, const QString&, const QString& message) override {
    shown << QStringLiteral("confirm:") + message;
    return answer;
  }
};

// Exposes the navigation rule.
class InspectablePage final : public HostPage {
 public:
  using HostPage::acceptNavigationRequest;
  using HostPage::HostPage;
};

struct PageFixture {
  PageFixture() : profile(new QWebEngineProfile()), page(profile.get(), dialogs) {
    // The profile is the handler's parent and deletes it, so the handler lives exactly as long as
    // the scheme can be requested.
    profile->installUrlSchemeHandler(
        "quarnel",
        new testing::TestPagesHandler({{QStringLiteral("blank.html"), "<!doctype html><p>t</p>"}}, profile.get()));
  }

  // Handed to the page's constructor, so it has to be declared before the page and outlive it.
  ScriptedDialogs dialogs;
  // The profile must outlive the page: declared first, it is destroyed last.
  std::unique_ptr<QWebEngineProfile> profile;
  InspectablePage page;
};

TEST(HostPageTest, ConfirmAnswersTheUsersChoiceAsABooleanAtOnce) {
  application();
  for (bool answer : {true, false}) {
    // A new fixture per answer starts with an empty log; a shared one would carry the first
    // round's two entries into the second comparison.
    PageFixture fixture;
    fixture.dialogs.answer = answer;
    ASSERT_TRUE(testing::load(fixture.page, QUrl(QStringLiteral("quarnel://app/blank.html"))));

    // A promise would be truthy: the branch must follow the user's answer.
    auto result = testing::run(fixture.page, QStringLiteral("(() => { const a = confirm('Supprimer le set ?'); "
                                                            "alert('vu'); return [typeof a, a ? 'go' : 'stop']; })()"));
    ASSERT_TRUE(result.has_value());
    // With answer false the script must return "boolean" and "stop"; a promise would give "object"
    // and "go" for both answers.
    EXPECT_EQ(result->toStringList(), (QStringList{QStringLiteral("boolean"), answer ? "go" : "stop"}));
    EXPECT_EQ(fixture.dialogs.shown,
              (QStringList{QStringLiteral("confirm:Supprimer le set ?"), QStringLiteral("alert:vu")}));
  }
}

TEST(HostPageTest, StaysOnTheBuiltInPages) {
  application();
  PageFixture fixture;
  struct Case {
    const char* url;
    bool mainFrame;
    bool accepted;
  };
  const Case cases[] = {
      {"quarnel://app/index.html", true, true},
      {"quarnel://app/live-float.html?x=1", true, true},
      {"quarnel://app/index.html", false, true},
      {"quarnel://other/index.html", true, false},
      {"quarnel://app:8080/index.html", true, false},
      {"https://example.com/", true, false},
      {"https://example.com/", false, false},
      {"file:///etc/passwd", true, false},
      {"quarnel-file://localhost/%2Ftmp%2Fa.html", true, false},
      {"about:blank", true, false},
      {"about:blank", false, true},
      {"data:text/html,<p>x</p>", false, false},
  };
  // Asks the rule directly, so no address in the table is fetched. The host must match with no
  // port added, and about:blank is refused for the main frame yet accepted for a sub-frame.
  for (const Case& c : cases) {
    EXPECT_EQ(fixture.page.acceptNavigationRequest(QUrl(QString::fromUtf8(c.url)),
                                                   QWebEnginePage::NavigationTypeLinkClicked, c.mainFrame),
              c.accepted)
        << c.url << (c.mainFrame ? " (main frame)" : " (sub-frame)");
  }
}

}  // namespace
}  // namespace quarnel
