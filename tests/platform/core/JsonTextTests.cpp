#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/core/FileError.hpp"
#include "platform/core/JsonText.hpp"

namespace qr::test {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;

std::string Nested(int depth, const std::string& inner = "1") {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// What a level author sees for each kind of broken text: the file, the line and column, and
// the library's own wording nowhere.
TEST(JsonText, BrokenTextsNameTheFileThePlaceAndWhatIsWrong) {
  struct Case {
    std::string Text;
    const char* Says;
  } cases[] = {
      {"", "f.json: not valid JSON: the file is empty"},
      {"\xEF\xBB\xBF  \n", "f.json: not valid JSON: the file is empty"},
      {"{\"a\":", "f.json at line 1, column 6: not valid JSON: the text ends too early"},
      {"{\"a\": 1}\n{", "f.json at line 2, column 1: not valid JSON near '{'"},
      {"{\n  \"a\": tru }", "f.json at line 2, column 11: not valid JSON near '  \"a\": tru }'"},
      {"{\"a\": \"\xC3\x28\"}", "f.json at line 1, column 9: not valid JSON near '{\"a\": \"\\xC3(\"}'"},
      {"{\"CurrentLevel\":1e309}", "f.json at line 1, column 17: the number 1e309 is out of range"},
      {"[1,\n -4e400]", "f.json at line 2, column 2: the number -4e400 is out of range"},
      {"\n\n" + Nested(JsonText::MaxDepth + 1), "f.json at line 3, column 257: nested deeper than 256 levels"},
      {Nested(100000), "f.json at line 1, column 257: nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 40));
    // The compact form of a scene says the same.
    for (bool compact : {false, true}) {
      try {
        if (compact) JsonText::ParseCompact(c.Text, "f.json");
        else JsonText::Parse(c.Text, "f.json");
        ADD_FAILURE() << "parsed";
      } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.Says));
        EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("json.exception")));
      }
    }
  }
}

TEST(JsonText, GoodTextsParseUpToTheDepthBound) {
  EXPECT_EQ(JsonText::Parse("\xEF\xBB\xBF{\"a\":[1,2.5,\"x\"]}", "f.json"), json::parse(R"({"a":[1,2.5,"x"]})"));
  EXPECT_EQ(JsonText::Parse(Nested(JsonText::MaxDepth), "f.json").dump(), Nested(JsonText::MaxDepth));
  // Brackets inside strings do not count.
  EXPECT_NO_THROW(JsonText::Parse("[\"" + std::string(1000, '[') + "\\\"\"]", "f.json"));
}

TEST(JsonText, ExcerptsStayShortAndShallowWhateverTheValue) {
  EXPECT_EQ(JsonText::Excerpt(json::parse("[0.5, \"x\", {\"k\": true}]")), R"([0.5,"x",{"k":true}])");
  EXPECT_EQ(JsonText::Excerpt(json::parse(Nested(6))), "[[[[...]]]]");
  EXPECT_EQ(JsonText::Excerpt(json::parse("[[]]")), "[[]]");
  // A value far deeper than any parse allows, built in memory: no recursion through it.
  json deep = 1;
  for (int i = 0; i < 100000; ++i) deep = json::array({std::move(deep)});
  EXPECT_EQ(JsonText::Excerpt(deep), "[[[[...]]]]");
  EXPECT_LE(JsonText::Excerpt(json(std::string(5000, 'a'))).size(), 64u);
  EXPECT_LE(JsonText::Excerpt(json::array({std::string(100, 'b'), 1, 2, 3})).size(), 64u);
  // Text that is not UTF-8, as only a program can build it, is shown, not thrown at.
  EXPECT_THAT(JsonText::Excerpt(json(std::string("a\xFF"))), HasSubstr("a"));
}

}  // namespace
}  // namespace qr::test
