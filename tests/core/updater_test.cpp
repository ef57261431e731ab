/*
 * Follows an update from the manifest to the started installer. The first tests check the pure
 * parts: version order, date format, manifest reading and the JSON answer. InstallTest then runs
 * install_update against a fake HTTP source, with callbacks that log each step, so the tests can
 * tell how far an install got before it was refused. UpdateCommandsTest sends the same work
 * through the host's commands to check which update is remembered between a check and an install.
 */
#include "core/updates/updater.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "core/app/state_registry.h"
#include "core/config/test_settings.h"
#include "core/updates/pending_update.h"
#include "core/updates/semantic_version.h"
#include "core/updates/update_manifest.h"
#include "support/host_fakes.h"
#include "support/minisign_keys.h"

namespace quarnel {
namespace {

using testing::FakeHttp;
using testing::TestSigner;

// Builds an answer that arrived, whatever its status: a 404 or 500 made here is still a successful
// Result. A broken connection is scripted with failure() instead.
Result<WebResponse> answer(int status, std::string body) {
  WebResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// The arguments are pasted in without escaping, so they must already be valid inside JSON strings.
// The extra part is either empty or a run of keys ending in a comma. Both platforms get the same
// entry, so the command tests can run on either system.
std::string manifest(
    const std::string& version, const std::string& url, const std::string& signature,
    const std::string& extra = R"("notes":"Corrections","pub_date":"2026-12-20T09:05:00.120+02:00",)") {
  return "{\"version\":\"" + version + "\"," + extra + "\"platforms\":{\"linux-x86_64\":{\"url\":\"" + url +
         "\",\"signature\":\"" + signature + "\"},\"windows-x86_64\":{\"url\":\"" + url + "\",\"signature\":\"" +
         signature + "\"}}}";
}

TEST(SemanticVersion, OrdersByPrecedenceAndRefusesOtherForms) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Each pair shows one rule: numbers compare as numbers (9 before 10, and 2 before 10 in a
  // pre-release), a pre-release comes before its release, a numeric identifier before a word, and
  // a shorter list of identifiers before a longer one with the same start.
  for (const Case& c : {Case{"4.0.44", "4.0.45"}, Case{"4.0.45", "4.1.0"}, Case{"4.9.9", "10.0.0"},
                        Case{"4.0.45-rc.1", "4.0.45"}, Case{"4.0.44", "4.0.45-1"}, Case{"4.0.45-1", "4.0.45-alpha"},
                        Case{"4.0.45-alpha", "4.0.45-alpha.1"}, Case{"4.0.45-2", "4.0.45-10"}}) {
    const auto lower = parse_semantic_version(c.lower);
    const auto higher = parse_semantic_version(c.higher);
    ASSERT_TRUE(lower && higher) << c.lower << " " << c.higher;
    // Checked in both directions, so a comparison that always gives the same sign cannot pass.
    EXPECT_TRUE(compare_versions(*lower, *higher) < 0) << c.lower << " < " << c.higher;
    EXPECT_TRUE(compare_versions(*higher, *lower) > 0) << c.higher << " > " << c.lower;
  }
  // Build metadata after the plus sign takes no part in the order, so the two versions are equal.
  EXPECT_TRUE(compare_versions(*parse_semantic_version("4.0.45+build.7"), *parse_semantic_version("4.0.45")) == 0);
  // Among the refused forms are leading zeros, both in a main number and in a numeric pre-release
  // identifier, and a hyphen with nothing after it.
  for (const char* bad : {"v4.0.45", "4.0", "4.0.45.1", "04.0.45", "4.0.x", "4.0.45-", "4.0.45-01", "", "4..0"})
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

TEST(UpdateDate, RendersTheManifestDate) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The hour loses its leading zero, so 09 becomes 9 and 00 becomes 0. The fraction loses trailing
  // zeros but keeps one digit: .120 becomes .12, and no fraction becomes .0. The offset gains
  // seconds, and the time is not converted to UTC.
  for (const Case& c : {Case{"2026-12-20T09:05:00.120+02:00", "2026-12-20 9:05:00.12 +02:00:00"},
                        Case{"2026-12-20T14:05:00Z", "2026-12-20 14:05:00.0 +00:00:00"},
                        Case{"2026-12-20t00:00:07.000000001-05:30", "2026-12-20 0:00:07.000000001 -05:30:00"},
                        Case{"2028-02-29T23:59:59.5z", "2028-02-29 23:59:59.5 +00:00:00"}})
    EXPECT_EQ(render_update_date(c.in), std::optional<std::string>(c.out)) << c.in;
  // The calendar is checked as well as the form: 2027 is not a leap year, so 29 February is
  // refused, while the same day in 2028 is accepted above. An offset is required, and a point must
  // be followed by digits.
  for (const char* bad : {"2026-12-20", "2026-13-01T00:00:00Z", "2027-02-29T00:00:00Z", "2026-12-20T24:00:00Z",
                          "2026-12-20T09:05:00", "2026-12-20T09:05:00.+02:00", "2026-12-20T09:05:00+2:00"})
    EXPECT_FALSE(render_update_date(bad)) << bad;
}

TEST(UpdateManifest, ReadsThisPlatformsEntryAndRefusesTheRest) {
  const auto good = read_update_manifest(manifest("4.0.45", "https://u.test/p.run", "c2ln"), "linux-x86_64");
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(good->version, "4.0.45");
  EXPECT_EQ(good->notes, std::optional<std::string>("Corrections"));
  EXPECT_EQ(good->url, "https://u.test/p.run");
  // Without the extra keys the manifest is still accepted, and notes and date stay unset.
  const auto bare = read_update_manifest(manifest("4.0.45", "https://u.test/p.run", "c2ln", ""), "linux-x86_64");
  ASSERT_TRUE(bare.ok());
  EXPECT_FALSE(bare->notes || bare->date);

  struct Case {
    std::string body;
    const char* error;
  };
  // Optional keys are still checked when present: a date that cannot be read or notes that are not
  // text refuse the whole manifest. Only a fragment of each message is given, because it is
  // searched for within the error.
  for (const Case& c :
       {Case{"<html>", "Manifeste de mise à jour invalide"}, Case{"[1]", "objet attendu"},
        Case{manifest("v4.0.45", "https://u.test/p", "s"), "version « v4.0.45 »"},
        Case{R"({"version":"4.0.45","platforms":{"darwin-aarch64":{"url":"https://u/p","signature":"s"}}})",
             "Aucune mise à jour pour cette plateforme (linux-x86_64)"},
        Case{manifest("4.0.45", "http://u.test/p", "s"), "non HTTPS"},
        Case{manifest("4.0.45", "https://u.test/p", "s", R"("pub_date":"hier",)"), "pub_date"},
        Case{manifest("4.0.45", "https://u.test/p", "s", R"("notes":7,)"), "notes"}}) {
    const auto read = read_update_manifest(c.body, "linux-x86_64");
    ASSERT_FALSE(read.ok()) << c.body;
    EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
  }
}

TEST(UpdateCheckAnswer, KeepsItsKeyOrderAndNulls) {
  UpdateOffer offer{"4.0.45", std::nullopt, "2026-12-20T09:05:00.120+02:00", "https://u/p", "s"};
  // Compared as text, not as parsed JSON, because the order of the keys is part of what is tested.
  // Absent values must appear as null instead of being left out.
  EXPECT_EQ(
      update_check_json("4.0.44", offer),
      R"({"available":true,"current":"4.0.44","version":"4.0.45","notes":null,"date":"2026-12-20 9:05:00.12 +02:00:00"})");
  EXPECT_EQ(update_check_json("4.0.44", std::nullopt),
            R"({"available":false,"current":"4.0.44","version":null,"notes":null,"date":null})");
}

// Gives each test an updater set up with a freshly made key and an empty folder of its own. The
// callbacks write to one log, so the order of progress, bridge stop, installer start and program
// end can be compared directly.
class InstallTest : public ::testing::Test {
 protected:
  InstallTest() {
    // The test's name is part of the folder name, so tests of this fixture do not share a folder.
    folder = std::filesystem::temp_directory_path() /
             ("quarnel-install-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left, since nothing_left() relies on the
    // folder starting out empty.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    TestSettings test;
    test.update_endpoint = "https://u.test/updates/latest.json";
    test.update_pubkey = signer.pubkey_setting();
    // One MiB, small enough for a test to exceed it with a body held in memory.
    test.update_size_cap = 1u << 20;
    auto built = build_updater(UpdaterSettings{}, test, "4.0.44", folder);
    EXPECT_TRUE(built.ok()) << built.error();
    setup = *built;
    steps.progress = [this](std::uint64_t done, std::optional<std::uint64_t> total) {
      log.push_back("progress " + std::to_string(done) + "/" + (total ? std::to_string(*total) : "null"));
    };
    steps.stop_bridge = [this] { log.push_back("stop bridge"); };
    // The program file is read at the moment of the start, so started_with shows what the
    // installer would really have run. Returning nullopt means it started; a text is the reason it
    // did not.
    steps.start_installer = [this](const ChildCommand& command) -> std::optional<std::string> {
      std::ifstream in(command.program, std::ios::binary);
      started_with = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      log.push_back("start " + command.arguments.at(0));
      return installer_failure;
    };
    steps.end_program = [this] { log.push_back("end"); };
  }
  ~InstallTest() override { std::filesystem::remove_all(folder); }

  UpdateOffer offer(const std::string& signature, const std::string& version = "4.0.45") {
    return {version, std::nullopt, std::nullopt, "https://u.test/quarnel-4.0.45.run", signature};
  }
  bool bridge_stopped() const { return std::find(log.begin(), log.end(), "stop bridge") != log.end(); }
  // The folder is where the updater was told to work, so a package left behind after a refusal
  // would show up here.
  bool nothing_left() const { return std::filesystem::is_empty(folder); }

  TestSigner signer;
  std::filesystem::path folder;
  UpdaterSetup setup;
  FakeHttp http;
  InstallSteps steps;
  std::vector<std::string> log;
  std::string started_with;
  std::optional<std::string> installer_failure;
  // 10,000 bytes plus the 18 of the ending make 10,018. In pieces of 4,096 bytes that gives three
  // progress reports: 4096, 8192 and 10018.
  const std::string package = std::string(10000, 'q') + "end of the package";
};

TEST_F(InstallTest, VerifiedPackageStopsTheBridgeThenStartsTheInstallerThenEnds) {
  // Both forms of signature, over a hash of the package and over the package itself, have to be
  // accepted.
  for (const bool prehashed : {true, false}) {
    log.clear();
    http.script.push_back(answer(200, package));
    const auto failed = install_update(
        http, setup, offer(signer.signature_setting(package, "timestamp:1 version:4.0.45", prehashed)), steps);
    ASSERT_FALSE(failed) << *failed;
    // Three progress reports and the three steps after them.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "progress 4096/10018");
    EXPECT_EQ(log[2], "progress 10018/10018");
    // The bridge must be stopped before the installer starts, and the program ends only after that
    // start succeeded.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.end()),
              (std::vector<std::string>{"stop bridge", "start --passive", "end"}));
    EXPECT_EQ(started_with, package);
    EXPECT_EQ(http.received.back().headers,
              (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/octet-stream"}}));
  }
}

// With no declared length the total is unknown and is reported as null, yet the download still
// completes and is installed.
TEST_F(InstallTest, AnswerWithoutLengthReportsNoTotal) {
  http.declare_length = false;
  http.script.push_back(answer(200, package));
  ASSERT_FALSE(install_update(http, setup, offer(signer.signature_setting(package, "version:4.0.45")), steps));
  EXPECT_EQ(log[2], "progress 10018/null");
}

TEST_F(InstallTest, RefusalsLeaveTheBridgeAndNothingOnDisk) {
  TestSigner stranger;
  TestSigner same_key_other_id = signer;
  // One changed bit in the id is enough for a refusal, although the key that signs is the right
  // one.
  same_key_other_id.key_id[0] ^= 1;
  std::string tampered = package;
  // Replaces one byte and keeps the length, so only the signature check can notice the change.
  tampered[5000] = 'x';
  const std::string good = signer.signature_setting(package, "version:4.0.45");
  // A broken global signature: the trusted comment changed after signing.
  std::string bad_global;
  {
    std::string file(good.size(), '\0');
    std::size_t length = 0;
    // Turns the setting back into the text of the signature file. Decoded data is shorter than its
    // base64 form, so a buffer of the encoded size is large enough, and it is cut to the real
    // length afterwards.
    sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), good.data(), good.size(), nullptr,
                      &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    file.resize(length);
    // The replacement has the same 14 characters in length, so nothing else in the file moves. The
    // signature over the package stays good, and only the one that covers the trusted comment is
    // broken.
    file.replace(file.find("version:4.0.45"), 14, "version:4.0.46");
    bad_global = testing::to_base64(file);
  }
  struct Case {
    const char* label;
    std::string signature;
    std::string body;
    std::string version;
    const char* error;
  };
  // The broken global signature is offered as 4.0.46, the version its altered comment names, so a
  // version mismatch cannot be what refuses it. The version in the comment must match in full:
  // 4.0.45-rc.1 does not pass for 4.0.45. The older package is correctly signed, and only its
  // version gives it away.
  const std::vector<Case> cases = {
      {"another key", stranger.signature_setting(package, "version:4.0.45"), package, "4.0.45", "autre clé"},
      {"another key id", same_key_other_id.signature_setting(package, "version:4.0.45"), package, "4.0.45",
       "autre clé"},
      {"tampered byte", good, tampered, "4.0.45", "paquet altéré"},
      {"broken global signature", bad_global, package, "4.0.46", "commentaire de confiance altéré"},
      {"older package offered as newer", signer.signature_setting(package, "version:4.0.43"), package, "4.0.45",
       "version différente"},
      {"version only as a prefix", signer.signature_setting(package, "version:4.0.45-rc.1"), package, "4.0.45",
       "version différente"},
      {"not a signature", "bm9uc2Vuc2U=", package, "4.0.45", "illisible"},
      {"truncated", good, package.substr(0, 6000), "4.0.45", "paquet altéré"},
  };
  for (const Case& c : cases) {
    log.clear();
    http.script.push_back(answer(200, c.body));
    const auto failed = install_update(http, setup, offer(c.signature, c.version), steps);
    ASSERT_TRUE(failed) << c.label;
    EXPECT_NE(failed->find(c.error), std::string::npos) << c.label << ": " << *failed;
    // A refusal must come before the bridge is stopped, so that the running program keeps working.
    EXPECT_FALSE(bridge_stopped()) << c.label;
    EXPECT_TRUE(nothing_left()) << c.label;
    // Drops an answer that was not fetched, which would otherwise be served to the next case.
    http.script.clear();
  }
}

TEST_F(InstallTest, SizeCapStopsTheDownloadAtOnce) {
  // One byte over the cap of 1,048,576. In pieces of 4,096 bytes the first 256 fill the cap
  // exactly and are reported, and the last piece, a single byte, goes over it.
  const std::string big(setup.size_cap + 1, 'b');
  // The signature is valid for the large body, so size is the only reason to refuse it.
  const std::string signature = signer.signature_setting(big, "version:4.0.45");
  for (const bool declared : {true, false}) {
    log.clear();
    http.declare_length = declared;
    http.script.push_back(answer(200, big));
    const auto failed = install_update(http, setup, offer(signature), steps);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->find("trop volumineux"), std::string::npos) << *failed;
    // Declared: refused before the first byte; received: at the piece that passes the cap.
    EXPECT_EQ(log.size(), declared ? 0u : setup.size_cap / http.piece_size) << declared;
    EXPECT_FALSE(bridge_stopped());
    EXPECT_TRUE(nothing_left());
  }
}

TEST_F(InstallTest, DownloadFailuresAreAnsweredWithTheBridgeUntouched) {
  const std::string signature = signer.signature_setting(package, "version:4.0.45");
  // A status other than success and a connection that breaks reach the updater by different
  // routes: the first is an answer with a status, the second a failed Result whose text is carried
  // into the message.
  http.script.push_back(answer(404, "absent"));
  EXPECT_NE(install_update(http, setup, offer(signature), steps)->find("statut HTTP 404"), std::string::npos);
  http.script.push_back(failure("Connection closed"));
  EXPECT_NE(install_update(http, setup, offer(signature), steps)->find("interrompu : Connection closed"),
            std::string::npos);
  EXPECT_FALSE(bridge_stopped());
  EXPECT_TRUE(nothing_left());
}

TEST_F(InstallTest, InstallerThatCannotStartLeavesTheBridgeStopped) {
  installer_failure = "No such file or directory";
  http.script.push_back(answer(200, package));
  const auto failed = install_update(http, setup, offer(signer.signature_setting(package, "version:4.0.45")), steps);
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, "Démarrage de l'installateur impossible : No such file or directory");
  // By the time the start fails the bridge has already been stopped, and the install does not
  // start it again. The program is not ended, so the user can still see the error.
  EXPECT_TRUE(bridge_stopped());
  EXPECT_NE(log.back(), "end");
}

TEST(UpdaterSetup, RefusesAPlainEndpointOrABrokenKey) {
  TestSettings test;
  // The key is readable here, so the endpoint is the only thing at fault. Below, the endpoint is
  // corrected and the key broken, so each error is seen by itself.
  test.update_pubkey = TestSigner().pubkey_setting();
  test.update_endpoint = "http://u.test/updates/latest.json";
  EXPECT_EQ(build_updater({}, test, "4.0.44", ".").error(), "Adresse de mise à jour non HTTPS");
  test.update_endpoint = "https://u.test/updates/latest.json";
  test.update_pubkey = "dW50cnVzdGVkIGNvbW1lbnQ6IHgKeAo=";
  EXPECT_EQ(build_updater({}, test, "4.0.44", ".").error(), "Clé publique de mise à jour illisible");
}

// Replaces a value that is already set, which the fixture needs because each of its tests makes a
// new key.
void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

// The commands through the host: what PendingUpdate keeps between them.
class UpdateCommandsTest : public ::testing::Test {
 protected:
  UpdateCommandsTest() {
    set_env("QUARNEL_TEST_UPDATE_ENDPOINT", "https://u.test/updates/latest.json");
    set_env("QUARNEL_TEST_UPDATE_PUBKEY", signer.pubkey_setting());
    // Created after the two variables are set, so that they are in place whenever the host reads
    // its settings.
    host = Host::create(fakes.ports(), testing::test_folders());
  }
  ~UpdateCommandsTest() override {
    // The host goes first, while the fakes behind its ports still exist and the variables still
    // hold their values.
    host.reset();
    set_env("QUARNEL_TEST_UPDATE_ENDPOINT", "");
    set_env("QUARNEL_TEST_UPDATE_PUBKEY", "");
  }
  std::future<std::string> start(const std::string& name) {
    // The promise is shared with the callback because the answer may arrive after this function
    // has returned.
    auto promise = std::make_shared<std::promise<std::string>>();
    auto future = promise->get_future();
    host->dispatcher().invoke({name, "main", "{}", false},
                              [promise](Answer a) { promise->set_value((a.ok ? "" : "error: ") + a.text); });
    return future;
  }
  // Blocks until the command has answered, so commands started through it run strictly one after
  // another.
  std::string run(const std::string& name) { return start(name).get(); }
  // The manifest is valid but its signature is only a placeholder, so a check finds an update and
  // an install is refused at the signature.
  void serve_update() { fakes.http.script.push_back(answer(200, manifest("4.0.45", "https://u.test/p.run", "c2ln"))); }

  TestSigner signer;
  testing::FakePorts fakes;
  std::unique_ptr<Host> host;
  const std::string nothing = "error: Aucune mise à jour à installer : vérifie d'abord.";
};

TEST_F(UpdateCommandsTest, PendingUpdateFollowsTheLastSuccessfulCheck) {
  // Nothing has been checked yet, so there is nothing to install.
  EXPECT_EQ(run("native_update_install"), nothing);

  serve_update();
  EXPECT_EQ(
      run("native_update_check"),
      R"({"available":true,"current":"4.0.44","version":"4.0.45","notes":"Corrections","date":"2026-12-20 9:05:00.12 +02:00:00"})");
  // The notes alone are 10 MiB, which makes the manifest too long. This failed check, like the 500
  // after it, must leave the update found earlier in place.
  fakes.http.script.push_back(answer(
      200, manifest("4.0.46", "https://u.test/p.run", "c2ln", "\"notes\":\"" + std::string(10u << 20, 'n') + "\",")));
  EXPECT_EQ(run("native_update_check"), "error: Manifeste de mise à jour trop long");
  fakes.http.script.push_back(answer(500, "down"));
  EXPECT_EQ(run("native_update_check"), "error: Serveur de mise à jour : statut HTTP 500");
  // The failed check kept the update: the install takes it (its signature is refused).
  EXPECT_NE(run("native_update_install").find("Signature de la mise à jour refusée"), std::string::npos);
  // The install before this one took the update out even though it failed, so a second attempt
  // needs a new check.
  EXPECT_EQ(run("native_update_install"), nothing);

  serve_update();
  run("native_update_check");
  // A 204 is a successful check that found nothing. Unlike a failed one, it clears the remembered
  // update.
  fakes.http.script.push_back(answer(204, ""));
  EXPECT_EQ(run("native_update_check"),
            R"({"available":false,"current":"4.0.44","version":null,"notes":null,"date":null})");
  EXPECT_EQ(run("native_update_install"), nothing);

  // Offering the version that is already running counts as no update.
  fakes.http.script.push_back(answer(200, manifest("4.0.44", "https://u.test/p.run", "c2ln")));
  // The first 20 characters reach just past the value of available, which is all this case is
  // about.
  EXPECT_EQ(run("native_update_check").substr(0, 20), R"({"available":false,")");
}

TEST_F(UpdateCommandsTest, OfTwoOverlappingInstallsOnlyTheFirstGetsTheUpdate) {
  serve_update();
  run("native_update_check");
  // Both are started before either answer is awaited, so the two installs can overlap.
  auto first = start("native_update_install");
  auto second = start("native_update_install");
  // A multiset, because either of the two may be the one that gets the update. Exactly one must be
  // told there is nothing to install.
  std::multiset<std::string> answers{first.get(), second.get()};
  EXPECT_EQ(answers.count(nothing), 1u);
  EXPECT_TRUE(fakes.events.taken().empty());
  // Neither install may end the program: one had no update and the other was refused.
  for (const auto& call : fakes.windows.taken()) EXPECT_NE(call, "exit 0");
}

}  // namespace
}  // namespace quarnel
