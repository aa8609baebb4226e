/*
 * Checks the options for the window, the screenshot and the safe area: their defaults, one
 * accepted line for each group, and lists of values that must be refused. Parsing is called
 * directly, so no window opens and no picture is written. A refusal counts when Error is not
 * empty, whatever its text.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.hpp"

namespace qr::test {
namespace {

TEST(CommandLine, DisplayOptionsAreReadAndOffByDefault) {
  GameOptions none = ParseGameOptions({}).Options;
  EXPECT_FALSE(none.Fullscreen);
  EXPECT_TRUE(none.Screenshot.empty());
  // A negative time stands for none asked for, which is why -1 is refused as a given value below.
  EXPECT_LT(none.ScreenshotAt, 0.0f);

  ParseResult r = ParseGameOptions({"--fullscreen", "--screenshot", "shot.png", "--screenshot-at", "2.5", "--frames", "9"});
  ASSERT_EQ(r.Error, "");
  EXPECT_TRUE(r.Options.Fullscreen);
  EXPECT_EQ(r.Options.Screenshot, "shot.png");
  EXPECT_FLOAT_EQ(r.Options.ScreenshotAt, 2.5f);
  EXPECT_EQ(r.Options.Frames, 9);
}

TEST(CommandLine, ScreenshotOptionsRefuseMissingOrBadValues) {
  const std::vector<std::vector<std::string>> bad = {
      {"--screenshot"}, {"--screenshot-at"}, {"--screenshot-at", "soon"}, {"--screenshot-at", "-1"},
      {"--screenshot-at", "inf"},
  };
  // The argument count in the message tells a missing value (1) from a bad one (2).
  for (const auto& args : bad) EXPECT_NE(ParseGameOptions(args).Error, "") << args[0] << " " << args.size();
}

TEST(CommandLine, SizeAndSafeAreaAreReadInPixels) {
  GameOptions none = ParseGameOptions({}).Options;
  EXPECT_EQ(none.Width, 540);
  EXPECT_EQ(none.Height, 960);
  for (float inset : none.SafeArea) EXPECT_EQ(inset, 0.0f);

  // Four different insets show a swapped order, which is left, top, right, bottom. Insets may have
  // fractions.
  ParseResult r = ParseGameOptions({"--size", "1920x1080", "--safe-area", "0,62.5,10,55"});
  ASSERT_EQ(r.Error, "");
  EXPECT_EQ(r.Options.Width, 1920);
  EXPECT_EQ(r.Options.Height, 1080);
  EXPECT_FLOAT_EQ(r.Options.SafeArea[0], 0.0f);
  EXPECT_FLOAT_EQ(r.Options.SafeArea[1], 62.5f);
  EXPECT_FLOAT_EQ(r.Options.SafeArea[2], 10.0f);
  EXPECT_FLOAT_EQ(r.Options.SafeArea[3], 55.0f);
}

TEST(CommandLine, SizeAndSafeAreaRefuseWhatIsNotPixels) {
  // Zero, negative and very large sides are refused, and so is a third side. The safe area needs
  // exactly four numbers: 0,,0,0 has four places but one is empty.
  const std::vector<std::vector<std::string>> bad = {
      {"--size"}, {"--size", "1920"}, {"--size", "0x960"}, {"--size", "540x-960"}, {"--size", "540x960x2"},
      {"--size", "big"}, {"--size", "99999x960"}, {"--safe-area"}, {"--safe-area", "1,2,3"},
      {"--safe-area", "1,2,3,4,5"}, {"--safe-area", "0,-1,0,0"}, {"--safe-area", "0,,0,0"}, {"--safe-area", "a,b,c,d"},
  };
  for (const auto& args : bad)
    EXPECT_NE(ParseGameOptions(args).Error, "") << args[0] << " " << (args.size() > 1 ? args[1] : "");
}

TEST(CommandLine, UsageNamesTheDisplayOptions) {
  for (const char* o : {"--fullscreen", "--screenshot FILE", "--screenshot-at S", "--size WxH", "--safe-area L,T,R,B"})
    EXPECT_NE(GameUsage().find(o), std::string::npos) << o;
}

}  // namespace
}  // namespace qr::test
