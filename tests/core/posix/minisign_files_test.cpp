/*
 * Checks signature handling against files made by the installed minisign tool, not against stored
 * samples. The suite makes two key pairs and one package in a folder of its own. Each case signs
 * or alters something, then runs the result through parsing, the envelope check and the package
 * check, in that order. Without the tool the whole suite is skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/updates/minisign.h"
#include "support/minisign_keys.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Signatures made by Debian's minisign in the test's own folder; the secret keys never leave it.
class MinisignFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::system("minisign -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign is not installed";
    // The process id keeps test runs at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("quarnel-minisign-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    write(folder / "package.run", std::string(300000, 'p') + "the end");
    for (const char* name : {"main", "other"}) {
      // -W makes keys without a password, so that no command stops to ask for one.
      const std::string command =
          "cd '" + folder.string() + "' && minisign -G -W -f -p " + name + ".pub -s " + name + ".key >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  // Each call writes over the same out.minisig, so the text is returned at once and stays valid
  // after the next signing. The comment given here becomes the trusted comment, which carries the
  // version.
  static std::string sign(const char* key, const std::string& comment, bool legacy = false) {
    const std::string command = "cd '" + folder.string() + "' && minisign -S " + (legacy ? "-l " : "") + "-s " + key +
                                ".key -m package.run -x out.minisig -t '" + comment + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read(folder / "out.minisig");
  }
  // The parser gets the whole .pub file as base64, comment line included, not just the key line.
  static MinisignPublicKey key(const char* name) {
    return *parse_minisign_public_key(testing::to_base64(read(folder / (std::string(name) + ".pub"))));
  }
  // Both checks as the updater makes them; nullopt when the package is accepted.
  static std::optional<std::string> verdict(const std::string& minisig_file, const fs::path& package) {
    // The first refusal ends the check, so the package isn't read until the envelope has passed.
    auto signature = parse_minisign_signature(testing::to_base64(minisig_file));
    if (!signature) return signature.error();
    if (auto refused = check_signature_envelope(*signature, key("main"), "4.0.45")) return refused;
    return verify_package_file(package, *signature, key("main"));
  }

  static inline fs::path folder;
};

TEST_F(MinisignFilesTest, AcceptsOnlyWhatTheConfiguredKeySignedForThisVersion) {
  const std::string valid = sign("main", "timestamp:1 file:package.run version:4.0.45");
  const fs::path package = folder / "package.run";
  fs::path tampered = folder / "tampered.run";
  std::string bytes = read(package);
  // Flips one bit, turning a 'p' into a 'q' without changing the size, so only the content can
  // give it away.
  bytes[1000] ^= 1;
  write(tampered, bytes);
  std::string other_id = valid;
  {
    // The key id sits in the signature line: re-encode it with one byte changed.
    const std::size_t start = other_id.find('\n') + 1;
    // The signature is the second line, between the first two line breaks.
    const std::size_t end = other_id.find('\n', start);
    std::string line(80, '\0');
    std::size_t length = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(line.data()), line.size(), other_id.data() + start, end - start,
                      nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    line.resize(length);
    // Bytes 0 and 1 name the algorithm, so byte 2 is the first of the key id.
    line[2] ^= 1;
    other_id.replace(start, end - start, testing::to_base64(line));
  }
  std::string broken_global = valid;
  // Same length and still well-formed. The signature over the package remains valid and only the
  // one covering the trusted comment breaks.
  broken_global.replace(broken_global.find("timestamp:1"), 11, "timestamp:2");

  struct Case {
    const char* label;
    std::string minisig;
    fs::path package;
    const char* refusal;  // nullptr: accepted
  };
  // The version case is properly signed by the main key, so nothing but the version in its trusted
  // comment can refuse it.
  const std::vector<Case> cases = {
      {"valid prehashed", valid, package, nullptr},
      {"valid legacy", sign("main", "version:4.0.45", true), package, nullptr},
      {"another key", sign("other", "version:4.0.45"), package, "autre clé"},
      {"another key id", other_id, package, "autre clé"},
      {"a tampered byte", valid, tampered, "paquet altéré"},
      {"a tampered byte, legacy", sign("main", "version:4.0.45", true), tampered, "paquet altéré"},
      {"a broken global signature", broken_global, package, "commentaire de confiance altéré"},
      {"another version", sign("main", "timestamp:1 version:4.0.44"), package, "version différente"},
  };
  for (const Case& c : cases) {
    const auto refused = verdict(c.minisig, c.package);
    if (!c.refusal) {
      // The message is built only when the check fails, which means refused holds a value by then.
      EXPECT_FALSE(refused) << c.label << ": " << *refused;
    } else {
      ASSERT_TRUE(refused) << c.label;
      EXPECT_NE(refused->find(c.refusal), std::string::npos) << c.label << ": " << *refused;
    }
  }
  // The "another key" case relies on the two generated keys having different ids.
  EXPECT_FALSE(key("main").key_id == key("other").key_id);
  // 152 base64 characters stand for a .pub file of 112 to 114 bytes.
  EXPECT_EQ(testing::to_base64(read(folder / "main.pub")).size(), 152u);
}

}  // namespace
}  // namespace quarnel
