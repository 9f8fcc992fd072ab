// What the entry list leaves in the heap. This program replaces the global
// allocation functions: while a test watches, every block handed back is
// searched for the tests' marker just before it is freed, and counted when it
// holds one. Short texts (a typical password) live inside the string object,
// so they end up in the list's own row storage; a row moved or dropped
// without being wiped leaves its text there for whoever gets the block next.
// Kept apart from the unit tests: the replaced allocator would hide the
// sanitizers' own.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vault/entry_list.h"

namespace {

// In every secret text of the tests, and nowhere else. Lower-case letters:
// the list's search copy holds texts upper-cased, so it never matches.
constexpr char kMarker[] = "qz7!";
std::atomic<bool> watching{false};
std::atomic<int> blocks_with_marker{0};

void Inspect(void* block) noexcept {
  if (block == nullptr || !watching.load(std::memory_order_relaxed)) return;
  const std::size_t size = malloc_usable_size(block);
  if (memmem(block, size, kMarker, sizeof kMarker - 1) != nullptr) {
    blocks_with_marker.fetch_add(1, std::memory_order_relaxed);
  }
}

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* block) noexcept {
  Inspect(block);
  std::free(block);
}
void operator delete[](void* block) noexcept {
  Inspect(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Inspect(block);
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Inspect(block);
  std::free(block);
}

namespace pivra {
namespace {

// A row whose every text is short enough to stay inside its string object.
// The marker is not at the start: emptying a string zeroes only its first byte.
TData ShortRow(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "p.qz7!%05d", i);
  TData d;
  d.servicio = "s";
  d.usuario = text;
  d.password = text;
  d.respuesta = text;
  d.imagen = i;
  return d;
}

class FreedTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_with_marker = 0; }
  void TearDown() override { watching = false; }
};

TEST_F(FreedTextsTest, DeletingRowsLeavesNoTextOfThemInTheHeap) {
  // Every other row, a run of rows, the first and the last: each pattern
  // moves the kept rows differently.
  const std::vector<std::vector<int>> patterns = {
      {0, 2, 4, 6, 8, 10, 12, 14}, {3, 4, 5, 6, 7}, {0}, {15}, {1, 2, 9, 10, 11, 14}};
  for (const std::vector<int>& deleted : patterns) {
    for (const bool grow_after : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(deleted) + (grow_after ? ", then grown" : ""));
      blocks_with_marker = 0;
      watching = true;
      {
        EntryList list;
        for (int i = 0; i < 16; ++i) list.Append(ShortRow(i));
        for (int i : deleted) list.SetSelected(static_cast<std::size_t>(i), true);
        EXPECT_EQ(list.DeleteSelected(), deleted.size());
        EXPECT_EQ(blocks_with_marker, 0) << "freed while deleting";
        // Growing moves the rows to a larger block and frees the old one.
        if (grow_after) list.Reserve(1000);
        EXPECT_EQ(blocks_with_marker, 0) << "freed while growing";
      }
      EXPECT_EQ(blocks_with_marker, 0) << "freed with the list";
      watching = false;
    }
  }
}

// The watch itself sees a text that is freed unwiped.
TEST_F(FreedTextsTest, TheWatchSeesAFreedText) {
  watching = true;
  {
    // The strings' inline texts go back with the vector's block, unwiped.
    std::vector<std::string> texts(3, "p.qz7!00001");
  }
  watching = false;
  EXPECT_EQ(blocks_with_marker, 1);
}

}  // namespace
}  // namespace pivra
