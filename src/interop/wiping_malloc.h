// malloc-style functions for C libraries that hold clear-text entries (the XML
// and CSV parsers): every block is overwritten before it goes back to the
// allocator, reallocations included.
#pragma once

#include <cstddef>

namespace pivra::interop {

void* WipingMalloc(std::size_t size);
void* WipingRealloc(void* block, std::size_t size);
void WipingFree(void* block);

}  // namespace pivra::interop
