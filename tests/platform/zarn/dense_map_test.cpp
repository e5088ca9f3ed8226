/*
 * Tests the hash map and set through their public calls, with attention to what open addressing
 * can get wrong: keys that look like markers, clustering, leftovers from erased entries and
 * erasing during iteration. Capacity and probe length are read alongside the contents, so a table
 * that still answers correctly but grows or searches too much fails as well. Each test builds its
 * own tables.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "zarn/DenseMap.h"
#include "zarn/DenseSet.h"

namespace zarn {
namespace {

// Keys that a table reserving sentinel values would refuse or confuse.
constexpr uint32_t kExtremeKeys[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

TEST(DenseMapTest, EmptyMapAllocatesNothingAndFindsNothing) {
  DenseMap<uint32_t, int> map;
  EXPECT_EQ(map.capacity(), 0u);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find(0), map.end());
  EXPECT_EQ(map.begin(), map.end());
  // A missing key gives a default value from lookup, whereas at() throws.
  EXPECT_EQ(map.lookup(0xFFFFFFFF), 0);
  EXPECT_FALSE(map.erase(7));
  EXPECT_THROW(map.at(3), std::out_of_range);
  // Repeated after the calls above to show that looking up or erasing in an empty map does not
  // allocate.
  EXPECT_EQ(map.capacity(), 0u);
}

TEST(DenseMapTest, ExtremeKeysSurviveGrowthAndErase) {
  DenseMap<uint32_t, std::string> map;
  for (uint32_t key : kExtremeKeys) EXPECT_TRUE(map.try_emplace(key, std::to_string(key)).second);
  // Enough ordinary keys to force several rehashes around the extreme ones.
  for (uint32_t key = 2; key < 5000; ++key) map[key] = std::to_string(key);
  for (uint32_t key : kExtremeKeys) {
    ASSERT_TRUE(map.contains(key)) << key;
    EXPECT_EQ(map.at(key), std::to_string(key));
  }
  for (uint32_t key : kExtremeKeys) EXPECT_TRUE(map.erase(key)) << key;
  for (uint32_t key : kExtremeKeys) EXPECT_FALSE(map.contains(key)) << key;
  // Keys 0 to 4999 make 5000 entries and the four large extreme keys make 5004; erasing all six
  // extreme keys leaves 4998.
  EXPECT_EQ(map.size(), 4998u);
  // Key 2 is still present, so try_emplace reports no insertion and must leave the old value
  // alone.
  EXPECT_FALSE(map.try_emplace(2, "again").second);
  EXPECT_EQ(map.lookup(2), "2");
  map.insert_or_assign(0xFFFFFFFFu, "back");
  EXPECT_EQ(map.lookup(0xFFFFFFFF), "back");
}

TEST(DenseMapTest, PointerKeysIncludingNullAndAllOnes) {
  DenseSet<const void*> set;
  // Null and all-ones are the pointer values a table would most likely reserve as markers; here
  // they must act as ordinary keys.
  const void* keys[] = {nullptr, reinterpret_cast<const void*>(~uintptr_t{0}),
                        reinterpret_cast<const void*>(uintptr_t{8})};
  for (const void* key : keys) EXPECT_TRUE(set.insert(key).second);
  for (const void* key : keys) EXPECT_FALSE(set.insert(key).second);
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(set.erase(nullptr));
  EXPECT_FALSE(set.contains(nullptr));
  EXPECT_TRUE(set.contains(keys[1]));
}

// A table that hashed only the low bits would put all of these in one chain.
TEST(DenseMapTest, KeysDifferingInHighBitsProbeBriefly) {
  // Kept below 65536 so that even a shift of 48 loses no bits from a 64-bit key and all keys stay
  // distinct.
  constexpr uint32_t kCount = 65000;
  for (unsigned shift : {16u, 32u, 48u}) {
    DenseMap<uint64_t, uint32_t> map;
    for (uint64_t i = 0; i < kCount; ++i) map[i << shift] = static_cast<uint32_t>(i);
    size_t total = 0, longest = 0;
    for (uint64_t i = 0; i < kCount; ++i) {
      size_t probes = map.probeLength(i << shift);
      total += probes;
      longest = std::max(longest, probes);
    }
    // The average guards against general clustering, while the limit on the longest probe catches
    // a few very slow keys that an average would hide.
    EXPECT_LT(static_cast<double>(total) / kCount, 2.5) << "shift " << shift;
    EXPECT_LT(longest, 100u) << "shift " << shift;
  }
}

TEST(DenseMapTest, EraseAndReinsertDoesNotAccumulateTombstones) {
  DenseMap<uint32_t, uint32_t> map;
  constexpr uint32_t kLive = 1000;
  for (uint32_t key = 0; key < kLive; ++key) map[key] = key;
  // Taken after the first fill, as the measure for the capacity check after the rounds.
  size_t capacity = map.capacity();
  // Each round erases the oldest keys and adds new ones: the live count stays at kLive.
  for (uint32_t round = 1; round <= 200; ++round) {
    // Round 1 erases 0 to 999 and then adds 1000 to 1999. After round 200 the live keys are 200000
    // to 200999.
    for (uint32_t key = (round - 1) * kLive; key < round * kLive; ++key)
      ASSERT_TRUE(map.erase(key));
    for (uint32_t key = round * kLive; key < (round + 1) * kLive; ++key) map[key] = key;
  }
  EXPECT_EQ(map.size(), kLive);
  // Allows one doubling; growth driven by erased slots over 200 rounds would exceed it.
  EXPECT_LE(map.capacity(), 2 * capacity);
  for (uint32_t key = 200 * kLive; key < 201 * kLive; ++key) {
    ASSERT_EQ(map.lookup(key), key);
    EXPECT_LT(map.probeLength(key), 64u);
  }
  // A miss must end at an empty slot, which tombstones everywhere would prevent.
  EXPECT_LT(map.probeLength(0), 64u);
}

TEST(DenseMapTest, ReserveAvoidsRehashAndClearKeepsWorking) {
  DenseMap<uint32_t, int> map;
  map.reserve(1000);
  size_t capacity = map.capacity();
  // Spreads the keys out as distinct multiples; the largest, 999 * 7919 = 7911081, fits easily in
  // 32 bits.
  for (uint32_t key = 0; key < 1000; ++key) map[key * 7919] = 1;
  EXPECT_EQ(map.capacity(), capacity);
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.contains(0));
  map[5] = 2;
  EXPECT_EQ(map.lookup(5), 2);
}

TEST(DenseMapTest, EraseWhileIteratingVisitsEveryEntryOnce) {
  DenseMap<uint32_t, uint32_t> map;
  for (uint32_t key = 0; key < 300; ++key) map[key] = key;
  size_t visited = 0;
  // The iterator is advanced after its entry was erased, so erase must keep it usable and must not
  // move entries still to be visited.
  for (auto it = map.begin(); it != map.end(); ++it) {
    ++visited;
    if (it->first % 2 == 0) map.erase(it);
  }
  EXPECT_EQ(visited, 300u);
  EXPECT_EQ(map.size(), 150u);
  for (auto& [key, value] : map) EXPECT_EQ(key % 2, 1u) << value;
}

TEST(DenseMapTest, CopyIsDeepAndMoveStealsOwnedValues) {
  // The values cannot be copied, so the map has to hand them over when moved. The source is then
  // expected to be empty, not merely valid.
  DenseMap<std::string, std::unique_ptr<int>> owner;
  owner.try_emplace("a", std::make_unique<int>(1));
  owner.try_emplace("b", std::make_unique<int>(2));
  DenseMap<std::string, std::unique_ptr<int>> moved = std::move(owner);
  EXPECT_TRUE(owner.empty());
  EXPECT_EQ(*moved.at("b"), 2);

  DenseMap<std::string, int> original{{"x", 1}, {"y", 2}};
  DenseMap<std::string, int> copy = original;
  copy["x"] = 10;
  EXPECT_EQ(original.lookup("x"), 1);
  EXPECT_EQ(copy.lookup("x"), 10);
  EXPECT_EQ(copy.size(), 2u);
}

}  // namespace
}  // namespace zarn
