/*
 * Checks how ParseGameOptions turns argument lists into options and that GameUsage names the
 * switches. The parser reports a refusal in the result's Error, which is empty on success, so the
 * tests call it directly and start no game. Refused lists are checked for a non-empty Error alone,
 * which leaves the wording free.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.hpp"

namespace qr::test {
namespace {

TEST(CommandLine, LevelModeTakesAnyWholeNumberAndIsAbsentByDefault) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> mode;
  };
  // The last case puts other options on both sides, so reading one argument too many or too few
  // shows.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"--level-mode", "0"}, 0},
      {{"--level-mode", "7"}, 7},
      {{"--level-mode", "-1"}, -1},
      {{"--headless", "--level-mode", "3", "--frames", "5"}, 3},
  };
  for (const Case& c : cases) {
    ParseResult r = ParseGameOptions(c.args);
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Options.LevelMode, c.mode);
  }
}

TEST(CommandLine, LevelModeRefusesWhatIsNotAWholeNumber) {
  // 1.5 catches a parser that stops at the first character it can't use; 99999999999 is whole but
  // beyond a 32-bit int, whose largest value is 2147483647.
  const std::vector<std::string> bad[] = {
      {"--level-mode"}, {"--level-mode", ""}, {"--level-mode", "two"}, {"--level-mode", "1.5"},
      {"--level-mode", "99999999999"},
  };
  for (const auto& args : bad) EXPECT_NE(ParseGameOptions(args).Error, "") << args.back();
}

TEST(CommandLine, AutoplayIsAFlagThatIsOffByDefaultAndTakesNoValue) {
  EXPECT_FALSE(ParseGameOptions({}).Options.Autoplay);
  ParseResult r = ParseGameOptions({"--headless", "--autoplay", "--seconds", "20"});
  EXPECT_EQ(r.Error, "");
  EXPECT_TRUE(r.Options.Autoplay);
  EXPECT_EQ(r.Options.Seconds, 20.0f);
  // A value after it is not swallowed: it is an unknown option.
  EXPECT_NE(ParseGameOptions({"--autoplay", "yes"}).Error, "");
  EXPECT_NE(GameUsage().find("--autoplay"), std::string::npos);
  EXPECT_FALSE(ParseGameOptions({}).Options.IdlePlayer);
  EXPECT_TRUE(ParseGameOptions({"--idle-player"}).Options.IdlePlayer);
  EXPECT_NE(GameUsage().find("--idle-player"), std::string::npos);
}

TEST(CommandLine, MaxPixelRatioTakesANumberInRangeAndIsAbsentByDefault) {
  EXPECT_EQ(ParseGameOptions({}).Options.MaxPixelRatio, std::nullopt);
  EXPECT_EQ(ParseGameOptions({"--max-pixel-ratio", "1.5"}).Options.MaxPixelRatio, 1.5f);
  EXPECT_EQ(ParseGameOptions({"--max-pixel-ratio", "0.25"}).Options.MaxPixelRatio, 0.25f);
  // With 0.25 accepted and 0.2 refused the lower limit lies between them. A nan compares false
  // with both limits, so it needs a check that doesn't rely on being below or above one.
  const std::vector<std::string> bad[] = {
      {"--max-pixel-ratio"}, {"--max-pixel-ratio", "0"}, {"--max-pixel-ratio", "0.2"}, {"--max-pixel-ratio", "9"},
      {"--max-pixel-ratio", "nan"}, {"--max-pixel-ratio", "2x"},
  };
  for (const auto& args : bad) EXPECT_NE(ParseGameOptions(args).Error, "") << args.back();
}

TEST(CommandLine, UsageNamesTheLevelMode) { EXPECT_NE(GameUsage().find("--level-mode N"), std::string::npos); }

}  // namespace
}  // namespace qr::test
