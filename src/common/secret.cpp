#include "common/secret.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define PIVRA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIVRA_ASAN 1
#endif
#endif
#ifdef PIVRA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace pivra {

namespace {

// Under AddressSanitizer the bytes of SecretPages outside [wiped front, size)
// are marked unusable, so that tests and fuzzers catch any read of bytes
// already given back or past the end, as they would on a heap buffer.
void Poison([[maybe_unused]] const unsigned char* p, [[maybe_unused]] std::size_t n) {
#ifdef PIVRA_ASAN
  if (n != 0) ASAN_POISON_MEMORY_REGION(p, n);
#endif
}

void Unpoison([[maybe_unused]] const unsigned char* p, [[maybe_unused]] std::size_t n) {
#ifdef PIVRA_ASAN
  if (n != 0) ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t PageFloor(std::size_t n) {
  return n / PageSize() * PageSize();
}

std::size_t PageCeil(std::size_t n) {
  if (n > std::numeric_limits<std::size_t>::max() - PageSize()) throw std::bad_alloc();
  return PageFloor(n + PageSize() - 1);
}

// Gives the whole pages of [begin, end) back to the system; the caller has
// wiped them. They read as zero when next touched.
void DropPages(unsigned char* base, std::size_t begin, std::size_t end) noexcept {
  if (begin < end) ::madvise(base + begin, end - begin, MADV_DONTNEED);
}

}  // namespace

void Wipe(void* p, std::size_t n) noexcept {
  if (p != nullptr && n != 0) explicit_bzero(p, n);
}

void WipeString(std::string& s) noexcept {
  Wipe(s.data(), s.capacity());
  s.clear();
}

SecretPages::SecretPages(const SecretPages& other) {
  resize(other.size_);
  // The wiped front reads as zero in both.
  const std::size_t from = other.wiped_front_;
  if (from < size_) std::memcpy(data_ + from, other.data_ + from, size_ - from);
}

SecretPages& SecretPages::operator=(const SecretPages& other) {
  if (this != &other) *this = SecretPages(other);
  return *this;
}

SecretPages::SecretPages(SecretPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      wiped_front_(std::exchange(other.wiped_front_, 0)) {}

SecretPages& SecretPages::operator=(SecretPages&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    wiped_front_ = std::exchange(other.wiped_front_, 0);
  }
  return *this;
}

// Fresh anonymous pages are zero, and moving them with mremap neither copies
// nor leaves the bytes behind.
void SecretPages::Reserve(std::size_t size) {
  if (size <= capacity_) return;
  const std::size_t doubled =
      capacity_ > std::numeric_limits<std::size_t>::max() / 2 ? size : capacity_ * 2;
  const std::size_t capacity = PageCeil(std::max(size, doubled));
  Unpoison(data_, capacity_);
  void* p = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (p != MAP_FAILED) {
    data_ = static_cast<unsigned char*>(p);
    capacity_ = capacity;
  }
  Poison(data_, wiped_front_);
  Poison(data_ + size_, capacity_ - size_);
  if (p == MAP_FAILED) throw std::bad_alloc();
}

void SecretPages::resize(std::size_t size) {
  if (size >= size_) {
    Reserve(size);  // the bytes past the old size are zero already
    Unpoison(data_ + size_, size - size_);
    size_ = size;
    return;
  }
  const std::size_t from = std::max(size, wiped_front_);
  if (from < size_) Wipe(data_ + from, size_ - from);
  DropPages(data_, PageCeil(size), PageCeil(size_));
  Poison(data_ + size, size_ - size);
  size_ = size;
  wiped_front_ = std::min(wiped_front_, size);
}

void SecretPages::clear() noexcept {
  if (data_ == nullptr) return;
  if (wiped_front_ < size_) Wipe(data_ + wiped_front_, size_ - wiped_front_);
  Unpoison(data_, capacity_);
  ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  wiped_front_ = 0;
}

void SecretPages::ReleaseFront(std::size_t n) noexcept {
  n = std::min(n, size_);
  if (n <= wiped_front_) return;
  Wipe(data_ + wiped_front_, n - wiped_front_);
  DropPages(data_, PageFloor(wiped_front_), PageFloor(n));
  Poison(data_ + wiped_front_, n - wiped_front_);
  wiped_front_ = n;
}

}  // namespace pivra
