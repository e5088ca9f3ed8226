#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zarn/DenseIdMap.h"

namespace zarn {
namespace {

// Ids on both sides of the bound and of the array's first allocation, and the extremes.
TEST(DenseIdMapTest, IdsOnEitherSideOfTheBound) {
  constexpr uint32_t kBound = 100;
  const uint32_t ids[] = {0, 63, 64, 99, 100, 101, 0x7FFFFFFF, 0xFFFFFFFF};
  DenseIdMap<std::string> map;
  map.setDenseBound(kBound);
  for (uint32_t id : ids) EXPECT_TRUE(map.insert_or_assign(id, std::to_string(id))) << id;
  EXPECT_EQ(map.size(), std::size(ids));
  for (uint32_t id : ids) {
    EXPECT_TRUE(map.contains(id)) << id;
    EXPECT_EQ(map.lookup(id), std::to_string(id));
  }
  for (uint32_t absent : {1u, 98u, 102u, 0xFFFFFFFEu}) {
    EXPECT_FALSE(map.contains(absent)) << absent;
    EXPECT_EQ(map.lookup(absent), "");
    EXPECT_EQ(map.getPointer(absent), nullptr) << absent;
  }
  for (uint32_t id : {63u, 0xFFFFFFFFu}) {
    ASSERT_NE(map.getPointer(id), nullptr) << id;
    EXPECT_EQ(*map.getPointer(id), std::to_string(id));
  }
  EXPECT_FALSE(map.try_emplace(99, "again").second);
  EXPECT_FALSE(map.insert_or_assign(0xFFFFFFFF, "replaced"));
  EXPECT_EQ(map.lookup(0xFFFFFFFF), "replaced");

  for (uint32_t id : {0u, 99u, 100u, 0xFFFFFFFFu}) EXPECT_TRUE(map.erase(id)) << id;
  for (uint32_t id : {0u, 99u, 100u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(map.contains(id)) << id;
    EXPECT_EQ(map.lookup(id), "") << id;
    EXPECT_FALSE(map.erase(id)) << id;
  }
  EXPECT_EQ(map.size(), std::size(ids) - 4);
  map[99] += "back";
  EXPECT_EQ(map.lookup(99), "back");

  // Every entry once, erased ones not: dense ids in order, then the others.
  std::string visited;
  map.forEach([&](uint32_t id, const std::string &value) {
    visited += std::to_string(id) + "=" + value + " ";
  });
  EXPECT_TRUE(visited.starts_with("63=63 64=64 99=back ")) << visited;
  EXPECT_NE(visited.find("101=101 "), std::string::npos) << visited;
  EXPECT_NE(visited.find("2147483647=2147483647 "), std::string::npos) << visited;
  EXPECT_EQ(visited.size(),
            std::string("63=63 64=64 99=back 101=101 2147483647=2147483647 ").size());
}

// A present entry holding V() is still present: presence is not read from the value.
TEST(DenseIdMapTest, DefaultValuesAreEntries) {
  DenseIdMap<int> map;
  map.setDenseBound(1000);
  map[5];
  map.insert_or_assign(2000, 0);
  EXPECT_TRUE(map.contains(5));
  EXPECT_TRUE(map.contains(2000));
  EXPECT_FALSE(map.contains(6));
  EXPECT_EQ(map.size(), 2u);
}

TEST(DenseIdMapTest, GrowthKeepsEveryEntry) {
  constexpr uint32_t kCount = 100'000;
  DenseIdMap<uint32_t> map;
  map.setDenseBound(kCount / 2);
  for (uint32_t id = 0; id < kCount; ++id) map[id] = id + 1;
  for (uint32_t id = 0; id < kCount; id += 2) EXPECT_TRUE(map.erase(id));
  EXPECT_EQ(map.size(), kCount / 2);
  for (uint32_t id = 0; id < kCount; ++id) {
    ASSERT_EQ(map.contains(id), id % 2 == 1) << id;
    ASSERT_EQ(map.lookup(id), id % 2 == 1 ? id + 1 : 0) << id;
  }
}

// A header may claim fewer ids than the module has: growth stops at the expected bound only
// while the ids keep to it, and every id is kept either way.
TEST(DenseIdMapTest, IdsPastTheExpectedBound) {
  DenseIdMap<uint32_t> map;
  map.setDenseBound(1000, 100);
  const uint32_t ids[] = {0, 70, 99, 100, 150, 999, 1000, 5000};
  for (uint32_t id : ids) map[id] = id + 1;
  EXPECT_EQ(map.size(), std::size(ids));
  for (uint32_t id : ids) EXPECT_EQ(map.lookup(id), id + 1) << id;
  for (uint32_t absent : {1u, 98u, 101u, 998u, 1001u}) EXPECT_FALSE(map.contains(absent)) << absent;
}

// Swapping with an empty map, as a caller does to hide every entry for a while: the empty side
// has no bound, so whatever it takes meanwhile is kept apart and swapped back whole.
TEST(DenseIdMapTest, SwapWithAnEmptyMapAndBack) {
  DenseIdMap<int> map;
  map.setDenseBound(64);
  map[3] = 30;
  map[500] = 5000;
  DenseIdMap<int> aside;
  aside.swap(map);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.lookup(3), 0);
  map[3] = 1;
  EXPECT_EQ(map.getDenseBound(), 0u);
  map.swap(aside);
  EXPECT_EQ(map.lookup(3), 30);
  EXPECT_EQ(map.lookup(500), 5000);
  EXPECT_EQ(aside.lookup(3), 1);
  EXPECT_EQ(map.getDenseBound(), 64u);
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.contains(3));
  EXPECT_EQ(map.getDenseBound(), 64u);
}

// The array keeps what each id was last set to, across its growth and on both sides of the
// bounds, and reads V() for an id never set.
TEST(DenseIdArrayTest, SetIdsReadBackOnEitherSideOfTheBounds) {
  DenseIdArray<uint32_t> array;
  array.setDenseBound(100'000, 1000);
  const uint32_t ids[] = {0, 63, 64, 124, 999, 1000, 99'999, 100'000, 0xFFFFFFFF};
  for (uint32_t id : ids) array.set(id, 7);
  // Ids in order, none of those above, through every growth of the array.
  for (uint32_t id = 2; id < 3000; id += 3) array.set(id, id + 1);
  for (uint32_t id : ids) array.set(id, id ^ 0x5A5A);
  for (uint32_t id : ids) EXPECT_EQ(array.lookup(id), id ^ 0x5A5A) << id;
  for (uint32_t id = 2; id < 3000; id += 3) ASSERT_EQ(array.lookup(id), id + 1) << id;
  for (uint32_t unset : {1u, 997u, 3001u, 99'998u, 100'001u, 0xFFFFFFFEu})
    EXPECT_EQ(array.lookup(unset), 0u) << unset;
}

}  // namespace
}  // namespace zarn
