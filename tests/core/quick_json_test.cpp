#include "core/dispatch/quick_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace quarnel {
namespace {

// The quick reader must read exactly what the JSON library reads, down to the
// number types, or leave the text to the library; and it must take the usual texts.
TEST(QuickJsonTest, ReadsWhatTheLibraryReadsOrLeavesItTheText) {
  const struct {
    std::string text;
    bool quick;
  } cases[] = {
      {R"({"suggestedName":"a.xml","content":"<T Name=\"x\"/>"})", true},
      {" { \"a\" : [ 1 , -2 , 1.5 , 1e3 , true , false , null , { } , [ ] ] } \r\n\t", true},
      {R"({"e":"\" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00 \u0000 A"})", true},
      {"{\"raw\":\"Caf\xC3\xA9 \xF0\x9F\x98\x80 \xE6\x97\xA5\"}", true},
      {R"({"k":1,"k":2})", true},
      {R"({"big":18446744073709551615,"low":-9223372036854775808,"over":18446744073709551616})", true},
      {R"("text")", true},
      {"[]", true},
      {R"({"a":1,})", false},
      {R"([1,])", false},
      {R"({"a" 1})", false},
      {R"({"s":"\ud800"})", false},
      {R"({"s":"\udc00\ud800"})", false},
      {R"({"s":"\ud800\u0041"})", false},
      {R"({"s":"\x"})", false},
      {R"({"s":"\u12G4"})", false},
      {"{\"s\":\"tab\there\"}", false},
      {"{\"s\":\"\xC3\x28\"}", false},
      {"{\"s\":\"\xC0\xAF\"}", false},
      {"{\"s\":\"\xED\xA0\x80\"}", false},
      {"{\"s\":\"\xF4\x90\x80\x80\"}", false},
      {R"({"n":01})", false},
      {R"({"n":-})", false},
      {R"({"n":1.})", false},
      {R"({"n":+1})", false},
      {R"({} x)", false},
      {R"({"s":"open)", false},
      {"\xEF\xBB\xBF{}", false},
      {"tru", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto quick = quick_json_parse(c.text);
    EXPECT_EQ(quick.has_value(), c.quick) << c.text;
    if (!quick) continue;
    const nlohmann::json library = nlohmann::json::parse(c.text);
    EXPECT_EQ(quick->dump(), library.dump()) << c.text;
    EXPECT_EQ(quick->type(), library.type()) << c.text;
  }
}

TEST(QuickJsonTest, ReadsALargeTextWholeAndRefusesTooDeepNesting) {
  const std::string content(3'000'000, 'x');
  const auto quick = quick_json_parse(R"({"content":")" + content + R"(\"","n":[1]})");
  ASSERT_TRUE(quick);
  EXPECT_EQ((*quick)["content"].get<std::string>(), content + '"');
  EXPECT_FALSE(quick_json_parse(std::string(200, '[') + std::string(200, ']')));
  EXPECT_TRUE(quick_json_parse(std::string(100, '[') + std::string(100, ']')));
}

}  // namespace
}  // namespace quarnel
