/*
 * Checks how a process listing becomes the JSON answer about Serato, first from fixed listings
 * with one quoted row per process, then from a real process on this machine. The fixed ones cover
 * matching and the two ways a listing can fail; the real one covers the system lister.
 */
#include "core/serato/serato_detection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include "core/bridge/bridge_manager.h"
#include "platform/processes.h"
#include "support/bridge_fixtures.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

struct FixedLister final : ProcessLister {
  explicit FixedLister(ProcessListing fixed) : listing(std::move(fixed)) {}
  ProcessListing list() override { return listing; }
  ProcessListing listing;
};

TEST(SeratoDetection, FirstMatchingLineOfTheList) {
  struct Case {
    std::string output;
    std::string answer;
  };
  // Matching ignores case and the answer gives the name in lower case. With two matching rows the
  // first wins, so the second case reports serato dj pro.exe. serato.exe alone is no match, and
  // the last row needs no newline.
  for (const Case& c : {
           Case{"\"bash\",\"1\"\n\"Serato DJ Lite.exe\",\"42\"\n",
                R"({"detected":true,"processName":"serato dj lite.exe","liveSupported":false})"},
           Case{"\"SERATO DJ PRO.EXE\",\"7\",\"Console\"\n\"serato dj.exe\",\"8\"\n",
                R"({"detected":true,"processName":"serato dj pro.exe","liveSupported":false})"},
           Case{"\"seratodjpro.exe\",\"3\"",
                R"({"detected":true,"processName":"seratodjpro.exe","liveSupported":false})"},
           Case{"\"serato.exe\",\"3\"\n\"node\",\"4\"\n",
                R"({"detected":false,"processName":null,"liveSupported":false})"},
           Case{"", R"({"detected":false,"processName":null,"liveSupported":false})"},
       }) {
    FixedLister lister({ProcessListing::Outcome::Listed, c.output, {}});
    const Answer answer = detect_serato(lister);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, c.answer) << c.output;
  }
  FixedLister failed({ProcessListing::Outcome::Failed, {}, {}});
  EXPECT_EQ(detect_serato(failed).text, "La liste des processus Windows est inaccessible");
  FixedLister unstartable({ProcessListing::Outcome::CannotStart, {}, "not found (os error 2)"});
  EXPECT_EQ(detect_serato(unstartable).text, "Détection Serato impossible : not found (os error 2)");
}

TEST(SeratoDetection, FindsARunningProgramByItsFullName) {
  testing_support::TempFolder folder;
  const auto program = folder / "Serato DJ Lite.exe";
  // The copy runs sleep under Serato's file name. Its argument of 30 seconds ends the child even
  // if the test stops before the kill.
  std::filesystem::copy_file("/bin/sleep", program);
  ChildCommand command{program, {"30"}, folder.path(), {}, folder / "sleep.log"};
  std::string error;
  auto child = platform::system_child_processes()->spawn(command, error);
  ASSERT_TRUE(child) << error;

  // The child may still carry the test's own name until its exec has gone through.
  Answer answer;
  testing_support::eventually([&] {
    answer = detect_serato(*platform::system_process_lister());
    return answer.text.find("\"detected\":true") != std::string::npos;
  });
  ::kill(static_cast<pid_t>(child->pid()), SIGKILL);
  // Checked after the kill, on the answer kept from the last poll, so a mismatch leaves no child
  // running.
  EXPECT_EQ(answer.text, R"({"detected":true,"processName":"serato dj lite.exe","liveSupported":false})");
}

}  // namespace
}  // namespace quarnel
