#include "core/music_folders/xml_source.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/file_access/owned_files.h"
#include "support/host_fakes.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::read_text;
using testing_support::TempFolder;

class XmlSourceTest : public ::testing::Test {
 protected:
  std::string read(const std::filesystem::path& path, std::uint64_t limit = kXmlSizeLimit) {
    auto selection = read_rekordbox_xml(pending, path.string(), limit);
    if (!selection) return "error: " + selection.error();
    return selection->name + ": " + selection->text;
  }
  std::string remembered() {
    auto path = remembered_xml_path(app_data);
    return path ? *path : "error: " + path.error();
  }
  std::vector<std::string> app_files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(app_data)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder temp;
  std::filesystem::path app_data = temp.folder("app");
  std::filesystem::path target = app_data / kXmlSourceFileName;
  testing::FakeClock clock;
  PendingSources pending{clock};
};

TEST_F(XmlSourceTest, ReadsOnlyXmlFilesWithinTheLimit) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t limit;
    const char* expected;
  };
  const Case cases[] = {
      {"Collection.XML", "<DJ/>", 5, "Collection.XML: <DJ/>"},
      {"collection.xml.bak", "<DJ/>", 5, "error: XML_REQUIRED"},
      {"collection", "<DJ/>", 5, "error: XML_REQUIRED"},
      {"over.xml", "<DJ/>!", 5, "error: XML_TOO_LARGE"},
      {"empty.xml", "", 5, "empty.xml: "},
      {"latin.xml", "<a>\xE9</a>", 50, "error: invalid utf-8 sequence of 1 bytes from index 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(temp.write(c.name, c.bytes), c.limit), c.expected) << c.name;
  EXPECT_EQ(read(temp.folder("folder.xml")).substr(0, 7), "error: ");
  EXPECT_EQ(read(temp / "gone.xml"), "error: No such file or directory (os error 2)");
}

TEST_F(XmlSourceTest, ASparseFileOneByteOverTheLimitIsNeverRead) {
  const auto file = temp.write("huge.xml", "");
  std::filesystem::resize_file(file, kXmlSizeLimit + 1);
  EXPECT_EQ(read(file), "error: XML_TOO_LARGE");
}

TEST_F(XmlSourceTest, AFileThatGrowsPastItsSizeStopsAtTheLimit) {
  // An endless file whose size reads as 0: only the limit and one byte are read.
  std::filesystem::create_symlink("/dev/zero", temp / "endless.xml");
  EXPECT_EQ(read(temp / "endless.xml", 4096), "error: XML_TOO_LARGE");
}

TEST_F(XmlSourceTest, AReadParksTheFileForItsCommit) {
  const auto file = temp.write("a.xml", "<DJ/>");
  auto first = read_rekordbox_xml(pending, file.string());
  auto second = read_rekordbox_xml(pending, file.string());
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(pending.take_pending_xml(first->token));
  auto taken = pending.take_pending_xml(second->token);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->path, file.string());
}

TEST_F(XmlSourceTest, TheSettingIsCompactAndLeavesNoSiblings) {
  ASSERT_EQ(write_xml_source(target, "/music/a \"b\"\\é.xml"), std::nullopt);
  ASSERT_EQ(write_xml_source(target, "/music/second.xml"), std::nullopt);
  EXPECT_EQ(read_text(target), R"({"schema":1,"path":"/music/second.xml"})");
  EXPECT_EQ(remembered(), "/music/second.xml");
  EXPECT_EQ(app_files(), std::vector<std::string>{kXmlSourceFileName});
}

TEST_F(XmlSourceTest, AnUnusableSettingIsReportedNeverReplacedByItsCopy) {
  EXPECT_EQ(remembered(), "error: No such file or directory (os error 2)");
  temp.write("app/xml-source-r14616.json.previous", R"({"schema":1,"path":"/old.xml"})");
  EXPECT_EQ(remembered(), "error: No such file or directory (os error 2)");
  temp.write("app/xml-source-r14616.json", R"({"schema":2,"path":"/a.xml"})");
  EXPECT_EQ(remembered(), "error: INVALID_XML_SOURCE");
  temp.write("app/xml-source-r14616.json", "not json");
  EXPECT_NE(remembered().find("error: "), std::string::npos);
  std::filesystem::remove(target);
  std::filesystem::create_directory(target);
  EXPECT_EQ(remembered().substr(0, 7), "error: ");
}

// Commits in a child process killed right after `step`; the setting must then read
// as the former or the new path.
void commit_and_die_after(const std::filesystem::path& target, XmlSourceStep step) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    write_xml_source(target, "/new.xml", [step](XmlSourceStep done) {
      if (done == step) ::kill(::getpid(), SIGKILL);
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the commit never reached its step";
}

TEST_F(XmlSourceTest, AKilledCommitLeavesTheOldOrTheNewSetting) {
  struct Case {
    XmlSourceStep step;
    const char* expected;
  };
  for (const Case& c :
       {Case{XmlSourceStep::TemporaryWritten, "/old.xml"}, Case{XmlSourceStep::PreviousKept, "/old.xml"},
        Case{XmlSourceStep::Replaced, "/new.xml"}, Case{XmlSourceStep::PreviousRemoved, "/new.xml"}}) {
    ASSERT_EQ(write_xml_source(target, "/old.xml"), std::nullopt);
    commit_and_die_after(target, c.step);
    EXPECT_EQ(remembered(), c.expected) << static_cast<int>(c.step);
  }
}

TEST_F(XmlSourceTest, AFailedCommitKeepsTheSettingAndRemovesItsTemporaryFile) {
  ASSERT_EQ(write_xml_source(target, "/old.xml"), std::nullopt);
  // A folder where the copy of the current setting goes makes the commit fail half-way.
  std::filesystem::create_directories(app_data / "xml-source-r14616.json.previous" / "blocked");
  EXPECT_NE(write_xml_source(target, "/new.xml"), std::nullopt);
  EXPECT_EQ(remembered(), "/old.xml");
  for (const auto& name : app_files()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(XmlSourceTest, OwnedFilesAreRemovedButNeitherFollowedNorFolders) {
  EXPECT_EQ(remove_owned_file(temp / "missing.json"), std::nullopt);
  const auto folder = temp.folder("setting.json");
  EXPECT_EQ(remove_owned_file(folder), "OWNED_PATH_NOT_A_FILE");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  const auto kept = temp.write("kept.json", "{}");
  std::filesystem::create_symlink(kept, temp / "link.json");
  EXPECT_EQ(remove_owned_file(temp / "link.json"), std::nullopt);
  EXPECT_FALSE(std::filesystem::is_symlink(temp / "link.json"));
  EXPECT_EQ(read_text(kept), "{}");
}

}  // namespace
}  // namespace quarnel
