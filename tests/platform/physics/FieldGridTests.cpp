// The field grid answers a box query with exactly the shown entries whose bounds meet the box,
// whatever their size, place (either side of zero), moves across cells or hiding.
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

TEST(FieldGrid, QueriesFindExactlyTheEntriesTheirBoxMeetsThroughInsertsMovesHidingAndRemovals) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> place(-12.0f, 12.0f), size(0.05f, 0.4f), big(0.5f, 6.0f), query(0.2f, 3.0f);
  FieldGrid grid;
  std::vector<Box> boxes;
  std::vector<std::uint32_t> slots;
  std::vector<bool> live, hidden;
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
        if (live[i] && !hidden[i] && Meet(boxes[i], lo, hi)) expected.push_back(i);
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
    hidden.push_back(false);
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

  // Hidden entries, moved while hidden (some far, some a little), shown again where they went.
  for (std::size_t i = 1; i < boxes.size(); i += 4) {  // odd: half of them stay to the clear
    grid.Hide(slots[i]);
    if (i % 3 == 0) grid.Hide(slots[i]);  // hiding twice is hiding once
    hidden[i] = true;
  }
  check("after hiding");
  for (std::size_t i = 1; i < boxes.size(); i += 8) {
    boxes[i] = randomBox(i % 16 == 1);
    grid.Move(slots[i], boxes[i].Lo, boxes[i].Hi);
  }
  for (std::size_t i = 5; i < boxes.size(); i += 8) {  // up or down only, staying in their cells
    const btVector3 rise(0, (i % 16 == 5) ? 0.3f : -0.3f, 0);
    boxes[i] = {boxes[i].Lo + rise, boxes[i].Hi + rise};
    grid.Move(slots[i], boxes[i].Lo, boxes[i].Hi);
  }
  check("after moving hidden entries");
  for (std::size_t i = 1; i < boxes.size(); i += 12) {
    grid.Show(slots[i]);
    if (i % 5 == 0) grid.Show(slots[i]);
    hidden[i] = false;
  }
  check("after showing a third of them");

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
    hidden.push_back(false);
  }
  check("after inserting into freed slots, some hidden before");

  grid.Clear();
  EXPECT_EQ(grid.Size(), 0u);
  std::fill(live.begin(), live.end(), false);
  check("after clearing");

  // A new field in the cleared grid's slots, hidden entries of the last one among them.
  for (std::size_t i = 0; i < 1000; ++i) {
    slots[i] = grid.Insert(Tag(i), boxes[i].Lo, boxes[i].Hi);
    live[i] = true;
    hidden[i] = false;
  }
  check("after filling the cleared grid");
  for (std::size_t i = 0; i < 1000; i += 3) {
    grid.Hide(slots[i]);
    hidden[i] = true;
  }
  check("after hiding in the new field");
}

// Entries far from the first one grow the cells' rectangle on every side, and entries spread
// very far apart make the cells coarser (hidden ones find their coarser cell when shown);
// queries reaching past the covered cells stay exact.
TEST(FieldGrid, QueriesStayExactWhereEntriesSpreadFarAndQueriesReachPastThem) {
  struct Case {
    const char* Name;
    float Spread;  // entries lie in [-Spread, Spread] on the ground plane
  };
  const Case cases[] = {{"one field", 8.0f}, {"fields apart", 300.0f}, {"far apart", 20000.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-c.Spread, c.Spread), unit(-1.0f, 1.0f);
    FieldGrid grid;
    std::vector<Box> boxes;
    const btVector3 h(0.12f, 0.12f, 0.12f);
    // The first entry sits far on the positive side, so that the rest grow the rectangle both ways.
    boxes.push_back({btVector3(c.Spread, 0, c.Spread) - h, btVector3(c.Spread, 0, c.Spread) + h});
    for (int i = 0; i < 1500; ++i) {
      const btVector3 centre(place(rng), 0, place(rng));
      boxes.push_back({centre - h, centre + h});
    }
    std::vector<bool> hidden(boxes.size(), false);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      grid.Insert(Tag(i), boxes[i].Lo, boxes[i].Hi);
      if (i < 300 && i % 3 == 1) {
        grid.Hide(static_cast<std::uint32_t>(i));
        hidden[i] = true;
      }
    }
    for (std::size_t i = 0; i < boxes.size(); i += 4) {  // moved beyond every side
      const btVector3 centre(place(rng) * 1.5f, 0, place(rng) * 1.5f);
      boxes[i] = {centre - h, centre + h};
      grid.Move(static_cast<std::uint32_t>(i), boxes[i].Lo, boxes[i].Hi);
    }
    for (int q = 0; q < 300; ++q) {
      if (q == 150)
        for (std::size_t i = 0; i < boxes.size(); ++i)
          if (hidden[i]) {
            grid.Show(static_cast<std::uint32_t>(i));
            hidden[i] = false;
          }
      // Around an entry, or anywhere, up to well past the covered cells.
      const btVector3 at = q % 2 ? 0.5f * (boxes[static_cast<std::size_t>(q) % boxes.size()].Lo +
                                           boxes[static_cast<std::size_t>(q) % boxes.size()].Hi)
                                 : btVector3(place(rng) * 2.0f, 0, place(rng) * 2.0f);
      const float s = q % 10 == 0 ? c.Spread * 4.0f : 0.5f;
      const btVector3 lo = at - btVector3(s, s, s) + btVector3(unit(rng), 0, unit(rng)) * 0.1f;
      const btVector3 hi = at + btVector3(s, s, s);
      std::vector<std::size_t> expected, found;
      for (std::size_t i = 0; i < boxes.size(); ++i)
        if (!hidden[i] && Meet(boxes[i], lo, hi)) expected.push_back(i);
      grid.Query(lo, hi, [&](std::uint32_t, const FieldGrid::Entry& e) {
        found.push_back(reinterpret_cast<std::size_t>(e.State) - 1);
      });
      std::sort(found.begin(), found.end());
      ASSERT_EQ(found, expected) << "query " << q;
    }
  }
}

}  // namespace
}  // namespace qr::test
