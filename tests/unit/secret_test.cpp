#include "common/secret.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace pivra {
namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// How many of the pages holding [p, p + n) the system keeps in memory, asked
// of the kernel directly.
std::size_t ResidentPages(const unsigned char* p, std::size_t n) {
  const auto first = reinterpret_cast<uintptr_t>(p) / kPage * kPage;
  const std::size_t length = reinterpret_cast<uintptr_t>(p) + n - first;
  std::vector<unsigned char> flags((length + kPage - 1) / kPage);
  if (::mincore(reinterpret_cast<void*>(first), length, flags.data()) != 0) return ~std::size_t{0};
  std::size_t resident = 0;
  for (unsigned char f : flags) resident += f & 1;
  return resident;
}

void Fill(SecretPages& pages, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) pages.data()[k] = static_cast<unsigned char>(k * 7 + 1);
}

bool HoldsPattern(const SecretPages& pages, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k)
    if (pages.data()[k] != static_cast<unsigned char>(k * 7 + 1)) return false;
  return true;
}

bool AllZero(const SecretPages& pages, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k)
    if (pages.data()[k] != 0) return false;
  return true;
}

// Growing far past the first mapping keeps every byte and adds zeros; cutting
// wipes what is cut, so growing again shows zeros rather than the old bytes.
TEST(SecretPages, GrowsKeepingBytesAndCutBytesComeBackAsZero) {
  SecretPages pages(100);
  EXPECT_EQ(pages.size(), 100u);
  EXPECT_TRUE(AllZero(pages, 0, 100));
  Fill(pages, 0, 100);
  for (std::size_t size : {101u, 5000u, 70000u, 1u << 20}) {
    const std::size_t old = pages.size();
    pages.resize(size);
    ASSERT_EQ(pages.size(), size);
    EXPECT_TRUE(HoldsPattern(pages, 0, old)) << size;
    EXPECT_TRUE(AllZero(pages, old, size)) << size;
    Fill(pages, old, size);
  }
  pages.resize(3 * kPage + 10);
  pages.resize(1u << 20);
  EXPECT_TRUE(HoldsPattern(pages, 0, 3 * kPage + 10));
  EXPECT_TRUE(AllZero(pages, 3 * kPage + 10, 1u << 20));

  pages.clear();
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(pages.data(), nullptr);
}

// Pages never written cost nothing; pages cut off or handed back leave memory.
TEST(SecretPages, OnlyPagesInUseStayInMemory) {
  SecretPages pages(64 * kPage);
  EXPECT_EQ(ResidentPages(pages.data(), pages.size()), 0u);
  Fill(pages, 0, pages.size());
  EXPECT_EQ(ResidentPages(pages.data(), pages.size()), 64u);

  pages.resize(40 * kPage + 1);  // 23 whole pages cut
  EXPECT_EQ(ResidentPages(pages.data(), 64 * kPage), 41u);

  // The first 10 whole pages go back; the one holding the boundary stays.
  pages.ReleaseFront(10 * kPage + 5);
  EXPECT_EQ(pages.size(), 40 * kPage + 1);
  EXPECT_EQ(ResidentPages(pages.data(), 10 * kPage), 0u);
  EXPECT_EQ(ResidentPages(pages.data() + 10 * kPage, 30 * kPage + 1), 31u);
  EXPECT_TRUE(HoldsPattern(pages, 10 * kPage + 5, pages.size()));

  pages.ReleaseFront(3);  // behind what is already handed back: nothing happens
  pages.ReleaseFront(pages.size());
  EXPECT_EQ(ResidentPages(pages.data(), 40 * kPage), 0u);
}

TEST(SecretPages, CopiesAreIndependentAndMovesLeaveTheSourceEmpty) {
  SecretPages a(3000);
  Fill(a, 0, 3000);
  SecretPages b = a;
  b.data()[0] ^= 0xFF;
  EXPECT_TRUE(HoldsPattern(a, 0, 3000));
  EXPECT_TRUE(HoldsPattern(b, 1, 3000));

  a.ReleaseFront(1000);  // a copy of a partly handed-back buffer reads zero there
  SecretPages c;
  c = a;
  EXPECT_TRUE(AllZero(c, 0, 1000));
  EXPECT_TRUE(HoldsPattern(c, 1000, 3000));

  SecretPages d = std::move(c);
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(c.data(), nullptr);
  EXPECT_TRUE(HoldsPattern(d, 1000, 3000));
  d = std::move(b);
  EXPECT_TRUE(HoldsPattern(d, 1, 3000));
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer, bytes handed back or past the end are off limits,
// as they would be in a heap buffer, so fuzzers catch a reader that goes there.
TEST(SecretPagesDeathTest, BytesHandedBackOrPastTheEndCannotBeRead) {
  SecretPages pages(2 * kPage - 100);
  pages.ReleaseFront(kPage);
  volatile const unsigned char* p = pages.data();
  EXPECT_DEATH((void)p[10], "use-after-poison");
  EXPECT_DEATH((void)p[2 * kPage - 50], "use-after-poison");
}
#endif

}  // namespace
}  // namespace pivra
