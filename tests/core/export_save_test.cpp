/*
 * Runs the save-as flow with scripted dialogs, a manual clock and a temporary folder. A request
 * has its name and size checked first, then shows the save dialog, checks the chosen target, asks
 * before replacing a file, writes, and hands back a receipt. That receipt is later the key for
 * opening the folder of the exported file. The folder of a successful export is remembered on disk
 * for the next dialog.
 */
#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>

#include "core/exports/export_location.h"
#include "core/exports/export_receipts.h"
#include "core/exports/export_save.h"
#include "core/paths/path_text.h"
#include "core/ports/dialogs.h"
#include "core/ports/opener.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing_support::ManualClock;
using testing_support::read_text;
using testing_support::TempFolder;

struct SaveRequest {
  std::string title, name, filter, start;
};

// Plays the user. Each save dialog takes the next queued path, and an empty queue means the user
// cancelled, so a test must queue a path for every save it wants to succeed.
class QueuedDialogs final : public Dialogs {
 public:
  std::optional<std::string> pick_folder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> open_file(const std::string&, const FileFilter&) override { return std::nullopt; }
  std::optional<std::string> save_file(const std::string& title, const std::string& name, const FileFilter& filter,
                                       const std::string& start) override {
    // The request is recorded before the answer is chosen, so cancelled dialogs are counted too.
    saves.push_back({title, name, filter.name + ":" + filter.extensions.at(0), start});
    if (chosen.empty()) return std::nullopt;
    auto next = chosen.front();
    chosen.pop_front();
    return next;
  }
  bool ask_yes_no(const std::string& title, const std::string& message) override {
    questions.push_back(title + "|" + message);
    return yes;
  }
  std::deque<std::optional<std::string>> chosen;
  // The default answer is no, so replacing a file needs an explicit yes from the test.
  bool yes = false;
  std::vector<SaveRequest> saves;
  std::vector<std::string> questions;
};

// Keeps the folders it was asked to open; nullopt means success.
class RecordingOpener final : public Opener {
 public:
  std::optional<std::string> open_url(const std::string&) override { return std::nullopt; }
  std::optional<std::string> show_in_folder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> open_folder(const std::string& path) override {
    folders.push_back(path);
    return std::nullopt;
  }
  std::vector<std::string> folders;
};

class ExportSave : public ::testing::Test {
 protected:
  // "saved <path> <bytes>", "cancelled" or the error text.
  std::string save(const std::string& name, std::string_view text, std::optional<std::string> locale = "fr") {
    auto result = export_save_as(place, {name, text, std::nullopt, std::move(locale)});
    // The result has two layers: an error, or an optional that is empty when the user cancelled.
    if (!result) return result.error();
    if (!result->has_value()) return "cancelled";
    // Replaced only on success, so after a refused or cancelled save it still holds the earlier
    // export and its receipt.
    last = **result;
    return "saved " + last.path + " " + std::to_string(last.bytes);
  }
  void choose(const std::filesystem::path& path) { dialogs.chosen.push_back(path.string()); }

  TempFolder temp;
  QueuedDialogs dialogs;
  ManualClock clock;
  ExportReceipts receipts;
  // Built from the members above, so temp, dialogs, clock and receipts must stay declared before
  // it.
  ExportPlace place{dialogs, clock, receipts, temp.folder("app")};
  ExportResult last;
};

TEST_F(ExportSave, TheDialogIsAskedWithTitleOneExtensionAndTheRememberedFolder) {
  const auto out = temp.folder("out");
  choose(out / "set.xml");
  // The suggested name only fills in the dialog; the file goes to the chosen path. "<xml/>" has 6
  // bytes.
  EXPECT_EQ(save("C:\\Users\\x\\Set.XML", "<xml/>"), "saved " + (out / "set.xml").string() + " 6");
  ASSERT_EQ(dialogs.saves.size(), 1u);
  EXPECT_EQ(dialogs.saves[0].title, "Quarnel — Enregistrer sous");
  EXPECT_EQ(dialogs.saves[0].name, "Set.XML");
  EXPECT_EQ(dialogs.saves[0].filter, "Quarnel:xml");
  EXPECT_EQ(dialogs.saves[0].start, "");
  EXPECT_EQ(read_text(export_location_file(place.app_data)), nlohmann::json(path_to_string(out)).dump());
  EXPECT_EQ(last.receipt.rfind("export-1700000000000000000-", 0), 0u);

  // The next dialog opens there; once the folder is gone, in the system's place again.
  choose(out / "b.m3u8");
  save("b.m3u8", "#EXTM3U");
  EXPECT_EQ(dialogs.saves[1].start, out.string());
  std::filesystem::remove_all(out);
  // No path is queued, so this save is cancelled; its recorded request still shows that the
  // deleted folder is no longer offered.
  save("c.txt", "x");
  EXPECT_EQ(dialogs.saves[2].start, "");
  // The file must hold exactly one JSON string. An object, two strings in a row and a path without
  // quotes are each ignored, while the surrounding whitespace tested below is accepted.
  for (const std::string content : {"{\"folder\":\"/tmp\"}", "\"/tmp\" \"/tmp\"", "/tmp"}) {
    temp.write("app/manual-export-location.json", content);
    EXPECT_EQ(remembered_export_folder(place.app_data), std::nullopt) << content;
  }
  temp.write("app/manual-export-location.json", " " + nlohmann::json(path_to_string(temp.path())).dump() + "\n");
  EXPECT_EQ(remembered_export_folder(place.app_data), temp.path());
}

TEST_F(ExportSave, TheChosenTargetIsChecked) {
  const auto out = temp.folder("out");
  // The extension is checked on the chosen path against the suggested name, so a change made in
  // the dialog is caught.
  choose(out / "set.txt");
  EXPECT_EQ(save("set.xml", "x"), "EXPORT_EXTENSION_REQUIRED: .xml");
  choose(out / "list");
  EXPECT_EQ(save("list.m3u8", "x"), "EXPORT_EXTENSION_REQUIRED: .m3u8");
  temp.folder("out/folder.xml");
  choose(out / "folder.xml");
  EXPECT_EQ(save("folder.xml", "x"), "EXPORT_TARGET_NOT_A_REGULAR_FILE");
  std::error_code no_link;
  // The error_code overload reports a platform that cannot make links instead of throwing.
  std::filesystem::create_symlink(temp.write("elsewhere.xml", "keep"), out / "link.xml", no_link);
  if (!no_link) {  // Wine cannot make symbolic links: there the link case is left out
    choose(out / "link.xml");
    EXPECT_EQ(save("link.xml", "x"), "EXPORT_TARGET_NOT_A_REGULAR_FILE");
    EXPECT_EQ(read_text(temp / "elsewhere.xml"), "keep");
  }
  // The targets above were refused before the user was asked about replacing anything.
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_EQ(save("notes", "x"), "UNSUPPORTED_EXPORT_FORMAT");
  EXPECT_EQ(save("a:b.txt", "x"), "INVALID_EXPORT_NAME");
  // 134217728 bytes is 128 MiB; one more is too large.
  EXPECT_EQ(save("big.txt", std::string(134217728 + 1, 'x')), "EXPORT_TOO_LARGE");
  EXPECT_EQ(dialogs.saves.size(), no_link ? 3u : 4u);  // no dialog for a refused name or size
  EXPECT_EQ(save("cancel.txt", "x"), "cancelled");
}

// A no leaves the old content in place and counts as cancelled. The question carries the full
// target path and follows the locale, with English for "de".
TEST_F(ExportSave, AnExistingFileIsReplacedOnlyAfterYes) {
  const auto target = temp.write("out/set.xml", "old");
  choose(target);
  EXPECT_EQ(save("set.xml", "new", "es"), "cancelled");
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(dialogs.questions.back(), "Quarnel|¿Reemplazar este archivo existente?\n" + target.string());
  dialogs.yes = true;
  choose(target);
  EXPECT_EQ(save("set.xml", "new", "de"), "saved " + target.string() + " 3");
  EXPECT_EQ(dialogs.questions.back(), "Quarnel|Replace this existing export?\n" + target.string());
  EXPECT_EQ(read_text(target), "new");
}

// Text of whitespace alone counts as empty. The limit here is 64 MiB, or 67108864 bytes, half of
// what a general export may hold.
TEST_F(ExportSave, RekordboxXmlIsCheckedBeforeTheDialog) {
  auto blank = export_rekordbox_xml(place, "set.xml", "  \n\t ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "Le XML à exporter est vide");
  auto big = export_rekordbox_xml(place, "set.xml", std::string(67108864 + 1, 'x'));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "Export XML trop volumineux (maximum 64 Mo)");
  EXPECT_TRUE(dialogs.saves.empty());
}

TEST_F(ExportSave, AReceiptOpensTheFolderOfItsFileOnly) {
  RecordingOpener opener;
  const auto out = temp.folder("out");
  choose(out / "set.xml");
  save("set.xml", "<xml/>");
  EXPECT_EQ(export_open_folder_by_receipt(receipts, opener, last.receipt), std::nullopt);
  EXPECT_EQ(opener.folders, std::vector<std::string>{out.string()});
  EXPECT_EQ(export_open_folder_by_receipt(receipts, opener, "export-1-2"), "EXPORT_RECEIPT_UNKNOWN");
  // A known receipt is not enough: with its file gone, the folder is not opened and the opener's
  // list stays at one entry.
  std::filesystem::remove(out / "set.xml");
  EXPECT_EQ(export_open_folder_by_receipt(receipts, opener, last.receipt), "EXPORTED_FILE_UNAVAILABLE");
  EXPECT_EQ(opener.folders.size(), 1u);

  // One receipt is held: the 33rd export from here is the 34th, and forgets the 33 before it.
  std::vector<std::string> given;
  for (int i = 0; i < 33; ++i) {
    // Each round picks a new file. Choosing an existing one would raise the replace question, get
    // the default no, and leave the previous receipt in last.
    choose(out / ("s" + std::to_string(i) + ".txt"));
    save("s.txt", "x");
    given.push_back(last.receipt);
  }
  EXPECT_EQ(export_open_folder_by_receipt(receipts, opener, given[31]), "EXPORT_RECEIPT_UNKNOWN");
  EXPECT_EQ(export_open_folder_by_receipt(receipts, opener, given[0]), "EXPORT_RECEIPT_UNKNOWN");
  // The clearing happened in round 32, just before this receipt was added, so it is the only one
  // left.
  EXPECT_EQ(export_open_folder_by_receipt(receipts, opener, given[32]), std::nullopt);
}

}  // namespace
}  // namespace quarnel
