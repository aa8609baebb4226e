// The compact form of a parse must read exactly as nlohmann::json's tree of the same text:
// scene loading switched to it, and a file must load the same either way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/core/CompactJson.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/JsonText.hpp"

namespace qr::test {
namespace {

using nlohmann::json;
using Kind = CompactJson::Value::Kind;

// Every value of both, side by side: kind, size, numbers as each getter gives them, members
// in the same order, lookups by name.
void ExpectSame(const CompactJson::Value& c, const json& j, const std::string& at) {
  SCOPED_TRACE(at);
  ASSERT_EQ(c.is_null(), j.is_null());
  ASSERT_EQ(c.is_boolean(), j.is_boolean());
  ASSERT_EQ(c.is_number(), j.is_number());
  ASSERT_EQ(c.is_number_integer(), j.is_number_integer());
  ASSERT_EQ(c.is_number_unsigned(), j.is_number_unsigned());
  ASSERT_EQ(c.is_number_float(), j.is_number_float());
  ASSERT_EQ(c.is_string(), j.is_string());
  ASSERT_EQ(c.is_array(), j.is_array());
  ASSERT_EQ(c.is_object(), j.is_object());
  ASSERT_EQ(c.size(), j.size());
  if (j.is_boolean()) {
    EXPECT_EQ(c.get<bool>(), j.get<bool>());
  }
  if (j.is_number()) {
    EXPECT_EQ(c.get<std::int64_t>(), j.get<std::int64_t>());
    EXPECT_EQ(c.get<std::uint64_t>(), j.get<std::uint64_t>());
    EXPECT_EQ(c.get<double>(), j.get<double>());
    EXPECT_EQ(c.get<float>(), j.get<float>());
  }
  if (j.is_string()) {
    EXPECT_EQ(c.get<std::string>(), j.get<std::string>());
  }
  if (j.is_array())
    for (std::size_t i = 0; i < j.size(); ++i) ExpectSame(c[i], j[i], at + "/" + std::to_string(i));
  if (j.is_object()) {
    auto ci = c.begin();
    for (auto ji = j.begin(); ji != j.end(); ++ji, ++ci) {
      ASSERT_FALSE(ci == c.end());
      EXPECT_EQ(ci.key(), ji.key());
      ExpectSame(ci.value(), ji.value(), at + "/" + ji.key());
      auto found = c.find(ji.key());
      ASSERT_FALSE(found == c.end());
      EXPECT_EQ(&*found, &ci.value());
    }
    EXPECT_TRUE(ci == c.end());
  }
  EXPECT_TRUE(c.find("no such member") == c.end());
  EXPECT_EQ(c.ToJson(), j);
}

TEST(CompactJson, ReadsAsTheLibrarysTreeOfTheSameText) {
  const char* texts[] = {
      "null", "true", "false", "0", "-0", "7", "-7", "18446744073709551615", "-9223372036854775808", "2.5",
      "-1e-300", "3.0", "\"\"", "\"ab\\u0000c\\n\\u00e9 sixteen bytes..\"", "[]", "{}", "[[], {}, [[]]]",
      // Members come out in name order; of a repeated name the last counts.
      R"({"b": 1, "a": {"z": [1, 2.5, "x"], "y": null}, "": false, "b": [true]})",
      // Names found by name: sharing first bytes, one a start of another, bytes above 127.
      R"({"z": 1, "\u00e9": 2, "za": 3, "z\u00e9": 4, "zz": 5, "Z": 6, "~": 7, "\u00e9t\u00e9": 8})",
      R"({"objects": [{"id": 1, "name": "Chunk", "pos": [0.5, -1, 2e3]}, {"batch": "Chunk", "count": 64,
          "pos": {"f32": "AACAPwAAAEA="}, "set": {"1": {"Generator": {"all": 4981}}, "10": {}, "2": {}}}]})",
  };
  for (const char* text : texts) {
    const CompactJson parsed = JsonText::ParseCompact(text, "f.json");
    ExpectSame(parsed.Root(), json::parse(text), text);
    const CompactJson copied = CompactJson::From(json::parse(text));
    ExpectSame(copied.Root(), json::parse(text), text);
  }
}

TEST(CompactJson, TakesSixteenBytesAValueAndNoMore) {
  // A level's shape: long lists of numbers, small objects with short names and texts.
  json level = json::object();
  for (int i = 0; i < 2000; ++i)
    level["objects"].push_back({{"id", i}, {"name", "Block"}, {"pos", {i * 0.5, 1, -2}}, {"refs", {i, i + 1, i + 2, i + 3}}});
  const CompactJson doc = CompactJson::From(level);
  ExpectSame(doc.Root(), level, "/");
  // Each entry: itself, four names with their texts, four values, a text and seven numbers.
  const std::size_t perEntry = 1 + 4 * 2 + 4 + 1 + 7;
  EXPECT_LE(doc.Bytes(), (2000 * perEntry + 8) * sizeof(CompactJson::Value));
}

TEST(CompactJson, NestingDeeperThanAnyStackIsCopiedBothWays) {
  json deep = 1;
  for (int i = 0; i < 100000; ++i) deep = json::array({std::move(deep)});
  deep = json{{"a", std::move(deep)}};
  const CompactJson doc = CompactJson::From(deep);
  EXPECT_EQ(doc.Root().ToJson(), deep);
}

TEST(CompactJson, ARaisedStopFlagEndsTheParse) {
  std::atomic<bool> stop{true};
  EXPECT_THROW(JsonText::ParseCompact(R"({"a": [1]})", "f.json", &stop), FileError);
  stop = false;
  EXPECT_EQ(JsonText::ParseCompact(R"({"a": [1]})", "f.json", &stop).Root().ToJson(), json::parse(R"({"a": [1]})"));
}

}  // namespace
}  // namespace qr::test
