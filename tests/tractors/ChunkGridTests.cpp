// The grid search finds what a scan of every chunk in index order finds, keeping the first of
// equal costs: over a field with taken chunks, from inside and outside the field, facing any way.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tractors/ChunkGrid.hpp"

namespace qr::test {
namespace {

struct Probe {
  glm::vec2 At;
  glm::vec2 Forward;
};

float Cost(const std::vector<glm::vec2>& points, const Probe& p, int i, float turn) {
  const glm::vec2 flat = points[static_cast<std::size_t>(i)] - p.At;
  const float distance = glm::length(flat);
  const float facing = distance > 0.0f ? glm::dot(p.Forward, flat) / distance : 1.0f;
  return distance + turn * (1.0f - facing);
}

int Scan(const std::vector<glm::vec2>& points, const std::vector<bool>& shown, const Probe& p, float turn) {
  int best = -1;
  float bestCost = 0.0f;
  for (int i = 0; i < static_cast<int>(points.size()); ++i) {
    if (!shown[static_cast<std::size_t>(i)]) continue;
    const float c = Cost(points, p, i, turn);
    if (best < 0 || c < bestCost) {
      best = i;
      bestCost = c;
    }
  }
  return best;
}

TEST(ChunkGrid, FindsWhatAScanInIndexOrderFinds) {
  // A 15 x 15 field of 0.2 chunks, one type's share of it, a few of which are shown.
  std::mt19937 rng(11);
  std::vector<glm::vec2> points;
  for (int z = 0; z < 75; ++z)
    for (int x = 0; x < 75; ++x)
      if ((x * 7 + z * 3) % 4 == 0)
        points.emplace_back(-7.4f + 0.2f * static_cast<float>(x), 30.1f + 0.2f * static_cast<float>(z));
  ChunkGrid grid;
  grid.Build(points);
  ASSERT_EQ(grid.Count(), points.size());
  std::uniform_real_distribution<float> across(-12.0f, 12.0f), along(24.0f, 52.0f), angle(0.0f, 6.2831853f);
  struct Case {
    const char* what;
    double shownShare;
    float turn;
  };
  const Case cases[] = {{"most shown", 0.9, 1.5f},
                        {"few shown", 0.02, 1.5f},
                        {"one in a thousand", 0.001, 1.5f},
                        {"distance alone: ties between mirror chunks", 0.5, 0.0f},
                        {"none shown", 0.0, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::bernoulli_distribution pick(c.shownShare);
    std::vector<bool> shown(points.size());
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = pick(rng);
    for (int k = 0; k < 300; ++k) {
      const float a = angle(rng);
      Probe p{{across(rng), along(rng)}, {std::sin(a), std::cos(a)}};
      // Now and then exactly on a chunk, or on the line between two, where costs tie.
      if (k % 10 == 0) p.At = points[static_cast<std::size_t>(k) % points.size()] + glm::vec2(0.1f, 0.0f);
      const int found = grid.Cheapest(
          p.At, [&](int i) { return Cost(points, p, i, c.turn); },
          [&](int i) { return shown[static_cast<std::size_t>(i)]; });
      ASSERT_EQ(found, Scan(points, shown, p, c.turn)) << "probe " << k << " at " << p.At.x << ", " << p.At.y;
    }
  }
}

// Four chunks exactly as far from the probe, in four cells: the first by index wins, whichever
// cell the search reaches first.
TEST(ChunkGrid, EqualCostsGoToTheFirstByIndex) {
  const std::vector<glm::vec2> points = {{4.0f, 2.0f}, {0.0f, 2.0f}, {2.0f, 4.0f}, {2.0f, 0.0f}};
  ChunkGrid grid;
  grid.Build(points);
  const glm::vec2 at(2.0f, 2.0f);
  auto distance = [&](int i) { return glm::length(points[static_cast<std::size_t>(i)] - at); };
  for (int skip = 0; skip < 4; ++skip) {
    SCOPED_TRACE(skip);
    const int found = grid.Cheapest(at, distance, [&](int i) { return i >= skip; });
    EXPECT_EQ(found, skip);
  }
}

// The bot builds one grid again at each platform: nothing of the last field may stay in it.
TEST(ChunkGrid, RebuiltForAnotherFieldHoldsOnlyThatField) {
  ChunkGrid grid;
  const std::vector<glm::vec2> first = {{0.0f, 0.0f}, {5.0f, 5.0f}, {9.5f, 0.5f}};
  const std::vector<glm::vec2> second = {{20.0f, 40.0f}, {20.5f, 40.5f}};
  auto nearest = [&](const std::vector<glm::vec2>& points, glm::vec2 at) {
    return grid.Cheapest(
        at, [&](int i) { return glm::length(points[static_cast<std::size_t>(i)] - at); }, [](int) { return true; });
  };
  grid.Build(first);
  EXPECT_EQ(nearest(first, {9.0f, 0.0f}), 2);
  grid.Build(second);
  EXPECT_EQ(grid.Count(), 2u);
  EXPECT_EQ(nearest(second, {0.0f, 0.0f}), 0);
  EXPECT_EQ(nearest(second, {21.0f, 41.0f}), 1);
  grid.Build({});
  EXPECT_EQ(nearest(second, {21.0f, 41.0f}), -1);
}

TEST(ChunkGrid, EmptyFieldFindsNothing) {
  ChunkGrid grid;
  grid.Build({});
  EXPECT_EQ(grid.Cheapest(
                glm::vec2(0.0f), [](int) { return 0.0f; }, [](int) { return true; }),
            -1);
}

}  // namespace
}  // namespace qr::test
