/*
 * Pins down the JSON readers for stored records: which texts they accept and the exact failure
 * text, with line and column, for the rest. Each reader is wrapped in a function that turns its
 * result into one string, so a single parameterized test can compare records of different types.
 * Separate tests cover deep nesting, values that were parsed beforehand and numbers read under a
 * comma locale. The failure texts are compared literally, so a change of wording or of the
 * reported position breaks a case.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "core/records/stored_records.h"

namespace quarnel {
namespace {

// Reads a text and sums up the outcome as "ok: ..." or the failure text.
using Reader = std::function<std::string(const std::string&)>;

// The summary runs only on a successful read, since there is no record to look at otherwise. A
// failure text is passed on unchanged, without a prefix, so the expected strings in the table are
// exactly what the reader reports.
template <class T, class Summary>
std::string outcome(const Result<T>& read, Summary summary) {
  return read ? "ok: " + std::string(summary(*read)) : read.error();
}

// An empty list becomes "[]", which lets a case show that an absent list was read as empty. Two
// entries become "[/a,/b]".
std::string join(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += (out.empty() ? "" : ",") + t;
  return "[" + out + "]";
}

// All three fields go into the summary: {"schema":1,"root":"/m"} gives "ok: 1 /m []", where the
// brackets show the default for the absent list.
const Reader saved_folder = [](const std::string& text) {
  return outcome(read_saved_folder(text),
                 [](const SavedFolder& f) { return std::to_string(f.schema) + " " + f.root + " " + join(f.extra); });
};
const Reader envelope = [](const std::string& text) {
  return outcome(read_envelope(text), [](const Envelope& e) { return e.sha256 + " " + e.payload; });
};
// A bool has only two outcomes, so words are used to keep the expected strings readable.
const Reader prefs = [](const std::string& text) {
  return outcome(read_live_window_prefs(text), [](const LiveWindowPrefs& p) { return p.pinned ? "pinned" : "free"; });
};
// Covers a signed field, an unsigned one and a floating-point one. std::to_string writes six
// decimals for a double, so a scale factor given as the integer 1 appears as "1.000000".
const Reader geometry = [](const std::string& text) {
  return outcome(read_companion_geometry(text), [](const CompanionGeometry& g) {
    return std::to_string(g.x) + " " + std::to_string(g.width) + " " + std::to_string(g.scale_factor);
  });
};
const Reader xml_source = [](const std::string& text) {
  return outcome(read_xml_source(text), [](const XmlSource& s) { return std::to_string(s.schema) + " " + s.path; });
};
// Lists each file as path=bytes followed by a semicolon, then the pending paths. One file "a" of 3
// bytes and no pending paths gives "a=3; pending []".
const Reader manifest = [](const std::string& text) {
  return outcome(read_manifest(text), [](const Manifest& m) {
    std::string files;
    for (const auto& f : m.files) files += f.relative_path + "=" + std::to_string(f.bytes) + ";";
    return files + " pending " + join(m.pending_paths);
  });
};
// Only the number of operations is shown, so a case here proves that the tuples were accepted, not
// what was read from them.
const Reader journal = [](const std::string& text) {
  return outcome(read_journal(text), [](const Journal& j) { return j.mode + " " + std::to_string(j.ops.size()); });
};

// The name becomes the last part of the test's name through the function at the end of the
// instantiation. It must therefore be unique in the table and use only letters, digits and
// underscores. Input is a std::string because some cases are built by concatenation.
struct Case {
  const char* name;
  Reader reader;
  std::string input;
  std::string expected;
};

class StrictReader : public testing::TestWithParam<Case> {};

// Success and failure go through the same comparison, because the wrapped reader has already
// turned both into text.
TEST_P(StrictReader, AcceptsExactlyTheRecordOrFailsWithTheReaderText) {
  EXPECT_EQ(GetParam().reader(GetParam().input), GetParam().expected);
}

// The head stops inside the open files array. The tail closes that array but leaves the outer
// object open, so a case can add another key before the final brace, and it must supply that brace
// itself.
const std::string kManifestHead = R"({"schema":1,"root":"r","identity":"1:2:3","saved_at_ms":5,"files":[)";
const std::string kManifestTail =
    R"(],"visited":1,"unreadable":0,"truncated":false,"excluded_directories":0,"pending":0)";

// Columns count bytes on the current line up to where the reader noticed the problem. {"schema":1}
// is 12 bytes long and the missing root is noticed at its closing brace, hence column 12. In
// {"schema":256 the number ends at byte 13, and a duplicate key is reported right after its
// closing quote. The records differ in strictness: the saved folder skips unknown keys, while the
// envelope and the manifest's outer object refuse them; entries in the files list skip them again.
// A record may also be written as an array of its fields in order.
INSTANTIATE_TEST_SUITE_P(
    Records, StrictReader,
    testing::Values(
        Case{"extra_defaults", saved_folder, R"({"schema":1,"root":"/m"})", "ok: 1 /m []"},
        Case{"extra_read", saved_folder, R"( {"extra":["/a","/b"],"root":"/m","schema":1} )", "ok: 1 /m [/a,/b]"},
        Case{"extra_null", saved_folder, R"({"schema":1,"root":"/m","extra":null})",
             "invalid type: null, expected a sequence at line 1 column 36"},
        Case{"extra_element_null", saved_folder, R"({"schema":1,"root":"/m","extra":["a",null]})",
             "invalid type: null, expected a string at line 1 column 41"},
        Case{"unknown_key_skipped", saved_folder, R"({"schema":1,"comment":{"a":[1,{"b":null}]},"root":"/m"})",
             "ok: 1 /m []"},
        Case{"missing_root_at_end", saved_folder, R"({"schema":1})", "missing field `root` at line 1 column 12"},
        Case{"key_case_matters", saved_folder, R"({"schema":1,"Root":"/m"})",
             "missing field `root` at line 1 column 24"},
        Case{"missing_on_later_line", saved_folder, "{\n  \"schema\": 1\n}", "missing field `root` at line 3 column 1"},
        Case{"duplicate_root", saved_folder, R"({"schema":1,"root":"/m","root":"/n"})",
             "duplicate field `root` at line 1 column 30"},
        Case{"array_form", saved_folder, R"([1,"/m"])", "ok: 1 /m []"},
        Case{"array_too_short", saved_folder, "[1]",
             "invalid length 1, expected struct SavedFolder with 3 elements at line 1 column 3"},
        Case{"array_too_long", saved_folder, R"([1,"/m",[],4])", "trailing characters at line 1 column 12"},
        Case{"schema_too_large", saved_folder, R"({"schema":256,"root":"/m"})",
             "invalid value: integer `256`, expected u8 at line 1 column 13"},
        Case{"schema_negative", saved_folder, R"({"schema":-1,"root":"/m"})",
             "invalid value: integer `-1`, expected u8 at line 1 column 12"},
        Case{"schema_as_float", saved_folder, R"({"schema":1.0,"root":"/m"})",
             "invalid type: floating point `1.0`, expected u8 at line 1 column 13"},
        Case{"schema_exponent", saved_folder, R"({"schema":1e2,"root":"/m"})",
             "invalid type: floating point `100.0`, expected u8 at line 1 column 13"},
        Case{"schema_as_string", saved_folder, R"({"schema":"1","root":"/m"})",
             "invalid type: string \"1\", expected u8 at line 1 column 13"},
        Case{"number_out_of_range", saved_folder, R"({"schema":1e400,"root":"/m"})",
             "number out of range at line 1 column 15"},
        Case{"leading_zero", saved_folder, R"({"schema":01,"root":"/m"})", "invalid number at line 1 column 12"},
        Case{"trailing_text", saved_folder, R"({"schema":1,"root":"/m"} x)", "trailing characters at line 1 column 26"},
        Case{"trailing_whitespace_ok", saved_folder, "{\"schema\":1,\"root\":\"/m\"}\r\n\t ", "ok: 1 /m []"},
        Case{"byte_order_mark", saved_folder, "\xEF\xBB\xBF{\"schema\":1,\"root\":\"/m\"}",
             "expected value at line 1 column 1"},
        Case{"empty_file", saved_folder, "", "EOF while parsing a value at line 1 column 0"},
        Case{"truncated_object", saved_folder, R"({"schema":1,"root":"/m")",
             "EOF while parsing an object at line 1 column 23"},
        Case{"truncated_string", saved_folder, R"({"schema":1,"root":"/m)",
             "EOF while parsing a string at line 1 column 22"},
        Case{"truncated_value", saved_folder, R"({"schema":1,"root":)",
             "EOF while parsing a value at line 1 column 19"},
        Case{"trailing_comma", saved_folder, R"({"schema":1,"root":"/m",})", "trailing comma at line 1 column 25"},
        Case{"missing_comma", saved_folder, R"({"schema":1 "root":"/m"})", "expected `,` or `}` at line 1 column 13"},
        Case{"missing_colon", saved_folder, R"({"schema" 1})", "expected `:` at line 1 column 11"},
        Case{"key_not_string", saved_folder, "{1:2}", "key must be a string at line 1 column 2"},
        Case{"invalid_escape", saved_folder, R"({"schema":1,"root":"a\qb"})", "invalid escape at line 1 column 23"},
        Case{"raw_control_character", saved_folder, "{\"schema\":1,\"root\":\"a\x01\"}",
             "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 22"},
        Case{"lone_surrogate", saved_folder, R"({"schema":1,"root":"\ud800"})",
             "unexpected end of hex escape at line 1 column 27"},
        Case{"trailing_surrogate_first", saved_folder, R"({"schema":1,"root":"\udc00"})",
             "lone leading surrogate in hex escape at line 1 column 26"},
        Case{"leading_surrogate_without_pair", saved_folder, R"({"schema":1,"root":"\ud800\u0041"})",
             "lone leading surrogate in hex escape at line 1 column 32"},
        Case{"bad_hex_digit", saved_folder, R"({"schema":1,"root":"\u12G4"})", "invalid escape at line 1 column 26"},
        Case{"cut_hex_escape", saved_folder, R"({"schema":1,"root":"\u12)",
             "EOF while parsing a string at line 1 column 24"},
        Case{"escapes_decoded", saved_folder, R"({"schema":1,"root":"D:\\M\u00fcsik \ud83c\udfb5"})",
             "ok: 1 D:\\M\xC3\xBCsik \xF0\x9F\x8E\xB5 []"},
        Case{"invalid_utf8", saved_folder, "{\"schema\":1,\"root\":\"\xFF\"}",
             "invalid unicode code point at line 1 column 22"},
        Case{"not_an_object", saved_folder, R"("text")",
             "invalid type: string \"text\", expected struct SavedFolder at line 1 column 6"},
        Case{"null_document", saved_folder, "null",
             "invalid type: null, expected struct SavedFolder at line 1 column 4"},
        Case{"envelope_unknown_refused", envelope, R"({"schema":1,"sha256":"a","payload":"p","comment":1})",
             "unknown field `comment`, expected one of `schema`, `sha256`, `payload` at line 1 column 48"},
        Case{"envelope_ok", envelope, R"({"schema":1,"sha256":"a","payload":"p"})", "ok: a p"},
        Case{"prefs_duplicate", prefs, R"({"pinned":true,"pinned":false})",
             "duplicate field `pinned` at line 1 column 23"},
        Case{"prefs_array", prefs, "[true]", "ok: pinned"},
        Case{"prefs_array_empty", prefs, "[]",
             "invalid length 0, expected struct LiveWindowPrefs with 1 element at line 1 column 2"},
        Case{"prefs_number", prefs, R"({"pinned":1})",
             "invalid type: integer `1`, expected a boolean at line 1 column 11"},
        Case{"geometry_signed_and_float", geometry, R"({"x":-1200,"y":0,"width":10,"height":20,"scale_factor":1})",
             "ok: -1200 10 1.000000"},
        Case{"geometry_negative_width", geometry, R"({"x":0,"y":0,"width":-1,"height":1,"scale_factor":1.5})",
             "invalid value: integer `-1`, expected u32 at line 1 column 23"},
        Case{"geometry_x_too_large", geometry, R"({"x":2147483648,"y":0,"width":1,"height":1,"scale_factor":1})",
             "invalid value: integer `2147483648`, expected i32 at line 1 column 15"},
        Case{"xml_source_missing_path", xml_source, R"({"schema":1})", "missing field `path` at line 1 column 12"},
        Case{"xml_source_schema_256", xml_source, R"({"schema":256,"path":"x"})",
             "invalid value: integer `256`, expected u8 at line 1 column 13"},
        Case{"manifest_ok", manifest,
             kManifestHead + R"({"absolutePath":"/r/a","relativePath":"a","bytes":3,"modifiedMs":4})" + kManifestTail +
                 "}",
             "ok: a=3; pending []"},
        Case{"manifest_nested_missing", manifest,
             kManifestHead + R"({"absolutePath":"/r/a","relativePath":"a","bytes":3})" + kManifestTail + "}",
             "missing field `modifiedMs` at line 1 column 119"},
        Case{"manifest_nested_entry_unknown_ignored", manifest,
             kManifestHead + R"({"absolutePath":"/r/a","relativePath":"a","bytes":3,"modifiedMs":4,"x":1})" +
                 kManifestTail + R"(,"pending_paths":["/r/p"]})",
             "ok: a=3; pending [/r/p]"},
        Case{"manifest_unknown_refused", manifest, kManifestHead + kManifestTail + R"(,"extra":1})",
             "unknown field `extra`, expected one of `schema`, `root`, `identity`, `saved_at_ms`, `files`, `visited`, "
             "`unreadable`, `truncated`, `excluded_directories`, `pending`, `pending_paths` at line 1 column 158"},
        Case{
            "journal_ok", journal,
            R"({"version":1,"mode":"move","root":"/m","createdMs":1,"ops":[["t","/a","/b",1,"l","n"]],"undone":false})",
            "ok: move 1"}),
    [](const testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

TEST(StrictReader, HostileNestingIsRefusedWithoutCrashing) {
  // Ten MiB of opening brackets: a reader that recursed once per bracket without a limit would
  // exhaust the stack.
  const std::string deep(10 * 1024 * 1024, '[');
  // The first bracket opens the array form of the record, and the second stands where the schema
  // number belongs. The type error therefore ends the read before depth matters.
  EXPECT_EQ(saved_folder(deep), "invalid type: sequence, expected u8 at line 1 column 1");
  // Under an unknown key the brackets are skipped as a value, and skipping obeys the limit too.
  // {"x": takes 5 bytes and the object is the first level, so bracket 128 would be level 129. It
  // sits at column 5 + 128 = 133.
  EXPECT_EQ(saved_folder(R"({"x":)" + deep), "recursion limit exceeded at line 1 column 133");
}

TEST(StrictReader, NestingUpTo128LevelsIsRead) {
  // Builds a valid record whose unknown key x holds the given number of nested arrays, all closed
  // again, so that depth is the only thing that can make it fail.
  auto nested = [](int arrays) {
    return R"({"schema":1,"root":"/m","x":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  EXPECT_EQ(saved_folder(nested(127)), "ok: 1 /m []");  // with the record's own object: 128 levels
  // The text before the brackets is 28 bytes long, so the bracket that goes one level too deep is
  // at column 28 + 128 = 156.
  EXPECT_EQ(saved_folder(nested(128)), "recursion limit exceeded at line 1 column 156");
}

// This reader gets a JSON value that was parsed earlier, not text. Line and column are gone by
// then, so the failure texts end without them.
TEST(StrictReader, ItemFromParsedArgumentsHasNoPosition) {
  auto item = [](const char* json) {
    return outcome(read_organize_item(nlohmann::json::parse(json)),
                   [](const OrganizeItem& i) { return i.track_id + " " + i.location + " " + i.folder; });
  };
  // An unknown key is ignored here, as it is for the saved folder.
  EXPECT_EQ(item(R"({"trackId":"t","location":"l","folder":"f","other":1})"), "ok: t l f");
  EXPECT_EQ(item(R"(["t","l","f"])"), "ok: t l f");
  EXPECT_EQ(item(R"({"trackId":"t","location":"l"})"), "missing field `folder`");
  EXPECT_EQ(item(R"({"trackId":1,"location":"l","folder":"f"})"), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(item(R"(["t","l"])"), "invalid length 2, expected struct Item with 3 elements");
  // An array that is too long has its own wording here. The text readers report trailing
  // characters at the extra element instead, as the array_too_long case shows.
  EXPECT_EQ(item(R"(["t","l","f","g"])"), "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(item("null"), "invalid type: null, expected struct Item");
}

// Under a locale whose decimal separator is a comma, as the Qt application sets
// one from the environment, stored numbers keep their fraction.
TEST(StrictReader, NumbersReadTheSameUnderACommaLocale) {
#ifndef QUARNEL_TEST_LOCALES
  GTEST_SKIP() << "the comma locale is built with glibc's localedef";
#else
  // glibc looks for locales in the folder named by LOCPATH, so the variable has to be set before
  // setlocale is asked for the new one.
  ASSERT_EQ(::setenv("LOCPATH", QUARNEL_TEST_LOCALES, 1), 0);
  // Copied into a string at once, because a later setlocale call may overwrite the buffer that the
  // returned pointer refers to.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"), nullptr);
  // Makes sure the comma is really in force. With a point as separator the cases below would pass
  // without proving anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  struct NumberCase {
    const char* number;
    std::optional<double> read;  // nothing: "number out of range"
  };
  // Too large a magnitude fails with either sign, while too small a one reads as zero. The long
  // negative exponent does not fit a 64-bit integer and must still give zero rather than an error.
  // The last number is 2 to the power 64, one more than an unsigned 64-bit integer holds, so it
  // has to be read as a double.
  const NumberCase cases[] = {{"1.25", 1.25},
                              {"-0.5e1", -5.0},
                              {"2E-3", 0.002},
                              {"1.7976931348623157e308", 1.7976931348623157e308},
                              {"1e400", {}},
                              {"-1e400", {}},
                              {"1e-400", 0.0},
                              {"0.00001e-99999999999999999999", 0.0},
                              {"18446744073709551616", 18446744073709551616.0}};
  for (const NumberCase& c : cases) {
    auto read =
        read_companion_geometry(std::string(R"({"x":0,"y":0,"width":1,"height":1,"scale_factor":)") + c.number + "}");
    if (c.read) {
      ASSERT_TRUE(read.ok()) << c.number << ": " << read.error();
      // Compared exactly, without a tolerance: a reader that stopped at the point would return 1
      // for 1.25.
      EXPECT_EQ(read->scale_factor, *c.read) << c.number;
    } else {
      ASSERT_FALSE(read.ok()) << c.number;
      // Only the start of the text is compared, because the column after it depends on the length
      // of the number.
      EXPECT_EQ(read.error().rfind("number out of range", 0), 0u) << c.number << ": " << read.error();
    }
  }
  // The locale belongs to the whole process, so leaving it changed could affect later tests, for
  // example the decimals printed by std::to_string.
  std::setlocale(LC_NUMERIC, before.c_str());
#endif
}

}  // namespace
}  // namespace quarnel
