// The heap of the whole process wipes what it is given back. Linked into the
// programs only: their free and realloc take the place of the C library's for
// every caller, GTK, GLib, Pango and the X and D-Bus libraries included,
// since the dynamic linker binds the program's own definitions first. Those
// libraries keep copies of what they show or pass along (a shown password, a
// clipboard offer, a message on the bus) in blocks they free without wiping;
// here every block is overwritten whole before the C library takes it back.
// malloc and friends stay the C library's own.
//
// Not built under the sanitizers: they replace the allocator themselves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PIVRA_FOREIGN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer)
#define PIVRA_FOREIGN_HEAP 1
#endif
#endif

#ifndef PIVRA_FOREIGN_HEAP

#include <errno.h>
#include <malloc.h>
#include <string.h>

#include <cstddef>

// The C library's own entry points, exported for allocators that wrap it.
extern "C" void* __libc_malloc(std::size_t size);  // NOLINT(bugprone-reserved-identifier)
extern "C" void __libc_free(void* block);          // NOLINT(bugprone-reserved-identifier)

extern "C" {

void free(void* block) noexcept {
  if (block == nullptr) return;
  explicit_bzero(block, malloc_usable_size(block));
  __libc_free(block);
}

// Never grows or shrinks a block where it is, which would leave the bytes cut
// off or moved behind: a size that still fits keeps the block, anything else
// gets a new one and the old one is wiped. A block that would keep less than
// half of itself moves too, so that shrinking still gives memory back.
void* realloc(void* block, std::size_t size) noexcept {
  if (block == nullptr) return __libc_malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  const std::size_t usable = malloc_usable_size(block);
  if (size <= usable && size >= usable / 2) return block;
  void* moved = __libc_malloc(size);
  if (moved == nullptr) return nullptr;
  memcpy(moved, block, size < usable ? size : usable);
  free(block);
  return moved;
}

// The C library's reallocarray calls its own realloc directly.
void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, bytes);
}

}  // extern "C"

#endif  // PIVRA_FOREIGN_HEAP
