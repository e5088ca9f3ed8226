/*
 * Checks that the set and the map iterate in order of first insertion, whatever is erased or
 * inserted again. Small cases pin down each operation's result and the order it leaves behind. The
 * last test drives a map and a plain list with the same pseudo-random operations and requires them
 * to agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "zarn/MapVector.h"
#include "zarn/SetVector.h"

namespace zarn {
namespace {

template <class Range>
std::vector<int> keysOf(const Range& range) {
  std::vector<int> keys;
  for (const auto& entry : range) keys.push_back(entry.first);
  return keys;
}

TEST(SetVectorTest, KeepsFirstInsertionOrder) {
  SetVector<int> set;
  for (int v : {5, 0, -1, 5, 3, 0, 7}) set.insert(v);
  EXPECT_EQ(set.getArrayRef().vec(), (std::vector<int>{5, 0, -1, 3, 7}));
  // A duplicate reports false and leaves the element where it was.
  EXPECT_FALSE(set.insert(3));
  EXPECT_TRUE(set.remove(0));
  EXPECT_FALSE(set.contains(0));
  EXPECT_TRUE(set.insert(0));  // Back again, now at the end.
  // Takes off the 0 that was just put back at the end.
  set.pop_back();
  EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{5, -1, 3, 7}));
  EXPECT_EQ(set.front(), 5);
  EXPECT_EQ(set.back(), 7);
  auto vector = set.takeVector();
  EXPECT_EQ(vector.size(), 4u);
  EXPECT_TRUE(set.empty());
  // Taking the vector must clear the lookup side as well, or 5 would still be found.
  EXPECT_FALSE(set.contains(5));
}

TEST(SetVectorTest, AcceptsOtherVectorAndSetTypes) {
  SetVector<std::string, std::vector<std::string>, DenseSet<std::string>> set;
  set.insert("b");
  set.insert("a");
  set.insert("b");
  EXPECT_EQ(set.takeVector(), (std::vector<std::string>{"b", "a"}));
}

TEST(MapVectorTest, EraseAndFrontFollowInsertionOrder) {
  MapVector<int, std::string> map;
  for (int key : {4, 1, 9, 2}) map[key] = std::to_string(key);
  map.erase(1);
  EXPECT_EQ(keysOf(map), (std::vector<int>{4, 9, 2}));
  EXPECT_EQ(map.front().first, 4);
  map.erase(4);
  EXPECT_EQ(map.front().first, 9);
  map[1] = "again";  // An erased key returns at the end.
  EXPECT_EQ(keysOf(map), (std::vector<int>{9, 2, 1}));
  EXPECT_EQ(map.lookup(1), "again");
  EXPECT_EQ(map.find(4), map.end());
  // Returns the oldest entry and removes it, leaving 2 and 1.
  EXPECT_EQ(map.takeFront(), (std::pair<int, std::string>{9, "9"}));
  EXPECT_EQ(map.back().first, 1);
  map.pop_back();
  EXPECT_EQ(keysOf(map), (std::vector<int>{2}));
}

TEST(MapVectorTest, EraseByIteratorReturnsTheNextEntry) {
  MapVector<int, int> map;
  for (int key = 0; key < 10; ++key) map[key] = key;
  // The iterator moves on by itself only when the entry stays, because erase already returns the
  // following one. Erasing 9, the last key, must therefore return end().
  for (auto it = map.begin(); it != map.end();) it = it->first % 3 == 0 ? map.erase(it) : ++it;
  EXPECT_EQ(keysOf(map), (std::vector<int>{1, 2, 4, 5, 7, 8}));
}

// A long run of queue-like use against a list: holes and compaction must never show.
TEST(MapVectorTest, MatchesAnOrderedModelUnderMixedUse) {
  MapVector<uint32_t, uint32_t> map;
  std::list<std::pair<uint32_t, uint32_t>> model;
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (uint32_t step = 0; step < 20000; ++step) {
    // The top three bits give 0 to 7: half of the steps insert, a quarter erase by key and a
    // quarter pop the front. With only 512 keys, repeated inserts and successful erases are
    // frequent.
    uint32_t choice = next() >> 29;
    uint32_t key = (next() >> 16) % 512;
    if (choice < 4) {
      // A key already present keeps its old value and place, so the model grows only when the map
      // reports a new entry.
      if (map.try_emplace(key, step).second) model.emplace_back(key, step);
    } else if (choice < 6) {
      bool erased = map.erase(key) != 0;
      auto it = std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == key; });
      ASSERT_EQ(erased, it != model.end());
      if (it != model.end()) model.erase(it);
    } else if (!model.empty()) {
      ASSERT_EQ(map.front(), model.front());
      map.pop_front();
      model.pop_front();
    }
    ASSERT_EQ(map.size(), model.size());
  }
  using Entries = std::vector<std::pair<uint32_t, uint32_t>>;
  // Sizes are compared after each step, the full order and the values once at the end.
  EXPECT_EQ(Entries(map.begin(), map.end()), Entries(model.begin(), model.end()));
}

}  // namespace
}  // namespace zarn
