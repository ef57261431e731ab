/*
 * Checks the text rules for exports: which suggested file names are accepted, whether a chosen
 * file keeps its extension, and what the replace question and dialog title say.
 */
#include <gtest/gtest.h>

#include "core/exports/export_names.h"

namespace quarnel {
namespace {

// The folder part is cut at either kind of slash and outer spaces are trimmed before the checks,
// so "folder/" and "   " both end up empty. The extension is returned in lower case while the name
// keeps its own. Control characters are refused too, including U+0085, stored as the bytes C2 85.
TEST(ExportNames, SuggestedNamesAreCutToTheirFileNameAndChecked) {
  struct Case {
    std::string suggested;
    std::string expected;  // "name|extension" or the error code
  };
  const std::vector<Case> cases = {
      {"C:\\Users\\x\\Set.XML", "Set.XML|xml"},
      {"/home/dj/sets/Warm up.m3u8", "Warm up.m3u8|m3u8"},
      {"  backup.VM  ", "backup.VM|vm"},
      {"Quarnel-2026-12-31.jsonl", "Quarnel-2026-12-31.jsonl|jsonl"},
      {"Été à Paris.json", "Été à Paris.json|json"},
      {"notes", "UNSUPPORTED_EXPORT_FORMAT"},
      {".xml", "UNSUPPORTED_EXPORT_FORMAT"},
      {"list.", "UNSUPPORTED_EXPORT_FORMAT"},
      {"set.exe", "UNSUPPORTED_EXPORT_FORMAT"},
      {"a:b.xml", "INVALID_EXPORT_NAME"},
      {"   ", "INVALID_EXPORT_NAME"},
      {"folder/", "INVALID_EXPORT_NAME"},
      {"tab\there.txt", "INVALID_EXPORT_NAME"},
      {"del\x7f.txt", "INVALID_EXPORT_NAME"},
      {"c1\xc2\x85.txt", "INVALID_EXPORT_NAME"},
      {"what?.txt", "INVALID_EXPORT_NAME"},
      {"a*b.csv", "INVALID_EXPORT_NAME"},
      {"x<y>.md", "INVALID_EXPORT_NAME"},
      {"pipe|d.log", "INVALID_EXPORT_NAME"},
      {"\"q\".html", "INVALID_EXPORT_NAME"},
  };
  for (const auto& c : cases) {
    auto name = export_validate_name(c.suggested);
    EXPECT_EQ(name ? name->name + "|" + name->extension : name.error(), c.expected) << c.suggested;
  }
}

// Case is ignored, but a name that is only ".xml" has no stem and so counts as having no
// extension.
TEST(ExportNames, TheChosenFileMustKeepTheExtension) {
  EXPECT_TRUE(export_has_extension("set.xml", "xml"));
  EXPECT_TRUE(export_has_extension("SET.Xml", "xml"));
  EXPECT_FALSE(export_has_extension("set.txt", "xml"));
  EXPECT_FALSE(export_has_extension("set", "xml"));
  EXPECT_FALSE(export_has_extension(".xml", "xml"));
}

// The whole locale tag matters for Chinese: zh-CN has its own text, while zh-TW falls back to
// English like an unknown or absent locale.
TEST(ExportNames, TheReplaceQuestionFollowsTheLocale) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"fr", "Remplacer cet export existant ?"},   {"es", "¿Reemplazar este archivo existente?"},
      {"it", "Sostituire questo file esistente?"}, {"zh-CN", "替换现有导出文件？"},
      {"zh-TW", "Replace this existing export?"},  {"de", "Replace this existing export?"},
      {"en", "Replace this existing export?"},     {std::nullopt, "Replace this existing export?"},
  };
  for (const auto& [locale, question] : cases) EXPECT_EQ(export_replace_question(locale), question);
}

TEST(ExportNames, TheDialogTitleIsCutTo160Characters) {
  EXPECT_EQ(export_dialog_title(std::nullopt), "Quarnel — Enregistrer sous");
  // 170 accented letters take 340 bytes; cutting by characters leaves 160 of them, or 320 bytes,
  // where a cut at 160 bytes would leave only 80.
  std::string accented;
  for (int i = 0; i < 170; ++i) accented += "é";
  const std::string cut = export_dialog_title(accented);
  EXPECT_EQ(cut.size(), 320u);  // 160 two-byte characters, none split
  EXPECT_EQ(export_dialog_title(std::string(160, 'a')), std::string(160, 'a'));
}

}  // namespace
}  // namespace quarnel
