#include "interop/wiping_malloc.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/secret.h"

namespace pivra::interop {

void* WipingMalloc(std::size_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

// Never grows in place: a block that moved would leave its old bytes behind.
void* WipingRealloc(void* block, std::size_t size) {
  if (block == nullptr) return WipingMalloc(size);
  void* grown = WipingMalloc(size);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, std::min(size, ::malloc_usable_size(block)));
  WipingFree(block);
  return grown;
}

void WipingFree(void* block) {
  if (block == nullptr) return;
  Wipe(block, ::malloc_usable_size(block));
  std::free(block);
}

}  // namespace pivra::interop
