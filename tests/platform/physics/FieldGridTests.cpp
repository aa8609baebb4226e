// The field grid answers a box query with exactly the entries whose bounds meet the box,
// whatever their size, place (either side of zero) or moves across cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/physics/FieldGrid.hpp"

namespace qr::test {
namespace {

struct Box {
  btVector3 Lo, Hi;
};

bool Meet(const Box& a, const btVector3& lo, const btVector3& hi) {
  return a.Lo.x() <= hi.x() && a.Hi.x() >= lo.x() && a.Lo.y() <= hi.y() && a.Hi.y() >= lo.y() &&
         a.Lo.z() <= hi.z() && a.Hi.z() >= lo.z();
}

// Each live entry's state pointer stands for its index in boxes.
ColliderState* Tag(std::size_t i) { return reinterpret_cast<ColliderState*>(i + 1); }

TEST(FieldGrid, QueriesFindExactlyTheEntriesTheirBoxMeetsThroughInsertsMovesAndRemovals) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> place(-12.0f, 12.0f), size(0.05f, 0.4f), big(0.5f, 6.0f), query(0.2f, 3.0f);
  FieldGrid grid;
  std::vector<Box> boxes;
  std::vector<std::uint32_t> slots;
  std::vector<bool> live;
  auto randomBox = [&](bool large) {
    const btVector3 c(place(rng), place(rng) * 0.1f, place(rng));
    const float s = large ? big(rng) : size(rng);
    const btVector3 h(s, s * 0.5f, s);
    return Box{c - h, c + h};
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int q = 0; q < 200; ++q) {
      const btVector3 c(place(rng), place(rng) * 0.1f, place(rng));
      const float s = query(rng);
      const btVector3 lo = c - btVector3(s, s, s), hi = c + btVector3(s, s, s);
      std::vector<std::size_t> expected, found;
      for (std::size_t i = 0; i < boxes.size(); ++i)
        if (live[i] && Meet(boxes[i], lo, hi)) expected.push_back(i);
      grid.Query(lo, hi, [&](std::uint32_t slot, const FieldGrid::Entry& e) {
        found.push_back(reinterpret_cast<std::size_t>(e.State) - 1);
        EXPECT_EQ(slots[reinterpret_cast<std::size_t>(e.State) - 1], slot);
      });
      std::sort(found.begin(), found.end());
      ASSERT_EQ(found, expected) << "query " << q;
    }
  };

  // A field of small entries with a few large ones among them (wider than a cell).
  for (std::size_t i = 0; i < 3000; ++i) {
    boxes.push_back(randomBox(i % 500 == 7));
    slots.push_back(grid.Insert(Tag(i), boxes[i].Lo, boxes[i].Hi));
    live.push_back(true);
  }
  EXPECT_EQ(grid.Size(), 3000u);
  check("after inserting");

  for (std::size_t i = 0; i < boxes.size(); i += 3) {
    boxes[i] = randomBox(false);  // most leave their cell
    grid.Move(slots[i], boxes[i].Lo, boxes[i].Hi);
  }
  for (std::size_t i = 1; i < boxes.size(); i += 5) {
    boxes[i].Lo += btVector3(0, 0.01f, 0);  // a little, as a growing block moves
    boxes[i].Hi += btVector3(0, 0.01f, 0);
    grid.Move(slots[i], boxes[i].Lo, boxes[i].Hi);
  }
  check("after moving");

  for (std::size_t i = 0; i < boxes.size(); i += 2) {
    grid.Remove(slots[i]);
    live[i] = false;
  }
  EXPECT_EQ(grid.Size(), 1500u);
  check("after removing half");

  // Freed slots are used again by new entries.
  for (std::size_t i = 0; i < 400; ++i) {
    boxes.push_back(randomBox(false));
    slots.push_back(grid.Insert(Tag(boxes.size() - 1), boxes.back().Lo, boxes.back().Hi));
    live.push_back(true);
  }
  check("after inserting into freed slots");

  grid.Clear();
  EXPECT_EQ(grid.Size(), 0u);
  std::fill(live.begin(), live.end(), false);
  check("after clearing");
}

}  // namespace
}  // namespace qr::test
