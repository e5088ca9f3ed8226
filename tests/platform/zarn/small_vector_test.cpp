/*
 * Checks where the small vector keeps its elements, inside the object or on the heap, and that its
 * contents survive growth, moves, swaps and edits. Tests of storage compare data pointers, since
 * equal contents alone would not show whether a buffer was handed over or its elements were moved.
 * The last test covers slices of the array view.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zarn/ArrayRef.h"
#include "zarn/SmallVector.h"

namespace zarn {
namespace {

// True when the data pointer falls within the object's own bytes, which a heap buffer never does.
template <class V>
bool isInline(const V& vector) {
  auto* object = reinterpret_cast<const char*>(&vector);
  auto* data = reinterpret_cast<const char*>(vector.data());
  return data >= object && data < object + sizeof(vector);
}

// Takes the base class that does not depend on N, so one helper serves vectors of every inline
// size.
std::vector<std::string> contents(const SmallVectorImpl<std::string>& vector) {
  return std::vector<std::string>(vector.begin(), vector.end());
}

TEST(SmallVectorTest, StaysInlineUpToNThenMovesToTheHeap) {
  SmallVector<std::string, 3> vector;
  EXPECT_EQ(vector.capacity(), 3u);
  for (const char* s : {"a", "b", "c"}) vector.push_back(s);
  EXPECT_TRUE(isInline(vector));
  // The fourth element exceeds the three inline slots, so all of them move to the heap.
  vector.push_back("d");
  EXPECT_FALSE(isInline(vector));
  EXPECT_EQ(contents(vector), (std::vector<std::string>{"a", "b", "c", "d"}));
  static_assert(sizeof(SmallVector<int>) <= 64, "the default N fits a cache line");
}

TEST(SmallVectorTest, MoveStealsAHeapBufferAndCopiesInlineElements) {
  SmallVector<std::string, 2> heap{"a", "b", "c"};
  const std::string* buffer = heap.data();
  SmallVector<std::string, 2> stolen(std::move(heap));
  // The same address proves that the buffer itself changed hands.
  EXPECT_EQ(stolen.data(), buffer);
  EXPECT_TRUE(heap.empty());
  heap.push_back("reused");  // A moved-from vector is inline again.
  EXPECT_TRUE(isInline(heap));
  EXPECT_EQ(heap.back(), "reused");

  SmallVector<std::string, 4> small{"x", "y"};
  // Two elements fit in the four inline slots. That storage is part of the object and cannot be
  // handed over, so the elements move one by one.
  SmallVector<std::string, 4> moved(std::move(small));
  EXPECT_TRUE(isInline(moved));
  EXPECT_EQ(contents(moved), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(small.empty());

  // Through the N-independent base, into a vector with a different N.
  SmallVector<std::string, 1> other;
  SmallVectorImpl<std::string>& base = stolen;
  // The three elements sit on the heap, so the buffer can pass to a vector whose own N is 1.
  other = std::move(base);
  EXPECT_EQ(other.data(), buffer);
  EXPECT_EQ(contents(other), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SmallVectorTest, MoveOnlyElementsSurviveGrowth) {
  SmallVector<std::unique_ptr<int>, 1> vector;
  for (int i = 0; i < 10; ++i) vector.push_back(std::make_unique<int>(i));
  // Removes 2, 3 and 4 from 0 to 9, and -1 then goes in front. As unique_ptr cannot be copied,
  // each shift and each growth has to move the elements.
  vector.erase(vector.begin() + 2, vector.begin() + 5);
  vector.insert(vector.begin(), std::make_unique<int>(-1));
  std::vector<int> values;
  for (auto& p : vector) values.push_back(*p);
  EXPECT_EQ(values, (std::vector<int>{-1, 0, 1, 5, 6, 7, 8, 9}));
}

TEST(SmallVectorTest, ElementsOfItselfAreSafeArgumentsWhileGrowing) {
  SmallVector<std::string, 2> vector{"first", "second"};
  // The vector is full, so this call grows it while its argument refers to an element in the old
  // storage. The value has to be secured before that storage goes away. The calls below also pass
  // the vector's own elements.
  vector.push_back(vector[0]);
  vector.insert(vector.begin(), vector.back());
  vector.append(3, vector[1]);
  vector.append(vector.begin(), vector.begin() + 2);
  EXPECT_EQ(contents(vector),
            (std::vector<std::string>{"first", "first", "second", "first", "first", "first",
                                      "first", "first", "first"}));
}

TEST(SmallVectorTest, EditingOperations) {
  SmallVector<int, 4> vector{1, 2, 3};
  vector.insert(vector.begin() + 1, {7, 8});
  EXPECT_EQ(ArrayRef<int>(vector).vec(), (std::vector<int>{1, 7, 8, 2, 3}));
  vector.erase(vector.begin());
  // Growing fills the two new places with zeros.
  vector.resize(6);
  EXPECT_EQ(ArrayRef<int>(vector).vec(), (std::vector<int>{7, 8, 2, 3, 0, 0}));
  vector.resize(2);
  // Replaces the 7 and 8 that were left instead of adding to them.
  vector.assign(3, 9);
  EXPECT_EQ(ArrayRef<int>(vector).vec(), (std::vector<int>{9, 9, 9}));
  SmallVector<int, 1> other{4, 5, 6, 7};
  vector.swap(other);
  EXPECT_EQ(ArrayRef<int>(vector).vec(), (std::vector<int>{4, 5, 6, 7}));
  EXPECT_EQ(ArrayRef<int>(other).vec(), (std::vector<int>{9, 9, 9}));
  EXPECT_EQ(vector.pop_back_val(), 7);
  MutableArrayRef<int> view = vector;
  // The view shares the vector's storage, so the write shows up in front().
  view[0] = 40;
  EXPECT_EQ(vector.front(), 40);
  EXPECT_TRUE((SmallVector<int, 2>{1, 2}) == (SmallVector<int, 2>{1, 2}));
}

TEST(SmallVectorTest, SwapWithAnEmptySideMovesTheStorage) {
  SmallVector<int, 0> held{1, 2, 3};
  // With N of 0 there are no inline slots, so these elements are on the heap and a swap can pass
  // the pointer across.
  const int *storage = held.data();
  SmallVector<int, 0> empty;
  empty.swap(held);
  EXPECT_EQ(empty.data(), storage);
  EXPECT_EQ(ArrayRef<int>(empty).vec(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(held.empty());
  held.swap(empty);
  EXPECT_EQ(held.data(), storage);
  EXPECT_TRUE(empty.empty());
  // The side that gave its storage away must still accept elements.
  empty.push_back(4);
  EXPECT_EQ(ArrayRef<int>(empty).vec(), (std::vector<int>{4}));
  // Elements in inline storage are still exchanged one by one.
  SmallVector<int, 2> inlined{5};
  inlined.swap(held);
  EXPECT_EQ(ArrayRef<int>(inlined).vec(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ArrayRef<int>(held).vec(), (std::vector<int>{5}));
}

TEST(ArrayRefTest, SlicesAndComparisons) {
  const int values[] = {0, 1, 2, 3, 4, 5};
  ArrayRef<int> all(values);
  // The arguments are a start and a length, not an end: three elements from index 2.
  EXPECT_EQ(all.slice(2, 3).vec(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(all.drop_front(4).vec(), (std::vector<int>{4, 5}));
  EXPECT_EQ(all.drop_back(5).vec(), (std::vector<int>{0}));
  EXPECT_EQ(all.take_back(2).vec(), (std::vector<int>{4, 5}));
  // A count beyond the end is clamped to the six elements there are.
  EXPECT_EQ(all.take_front(9).size(), 6u);
  EXPECT_TRUE(all.take_front(2).equals({0, 1}));
  int one = 7;
  EXPECT_EQ(ArrayRef<int>(one).front(), 7);
  EXPECT_TRUE(ArrayRef<int>().empty());
}

}  // namespace
}  // namespace zarn
