#include <gtest/gtest.h>

#include "app/CommandLine.hpp"

namespace qr::test {
namespace {

TEST(CommandLine, DisplayOptionsAreReadAndOffByDefault) {
  GameOptions none = ParseGameOptions({}).Options;
  EXPECT_FALSE(none.Fullscreen);
  EXPECT_TRUE(none.Screenshot.empty());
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
  for (const auto& args : bad) EXPECT_NE(ParseGameOptions(args).Error, "") << args[0] << " " << args.size();
}

TEST(CommandLine, UsageNamesTheDisplayOptions) {
  for (const char* o : {"--fullscreen", "--screenshot FILE", "--screenshot-at S"})
    EXPECT_NE(GameUsage().find(o), std::string::npos) << o;
}

}  // namespace
}  // namespace qr::test
