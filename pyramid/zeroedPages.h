// Zeroed memory for level buffers. A large block is a mapping of its own marked for huge
// pages: first touching a 24-megapixel level then takes hundreds of page faults instead of
// tens of thousands, which on a busy or virtual machine cost more than the pixel work.
#pragma once
#include <cstddef>

namespace orx {

// `bytes` zero bytes, aligned for any pixel type; null when the system has none to give.
void* allocateZeroed(std::size_t bytes);
// Frees a block of allocateZeroed, given the same size; null is ignored.
void freeZeroed(void* block, std::size_t bytes);
// Makes the pages of `bytes` bytes from `first`, inside one block of allocateZeroed, present
// and writable without changing what they hold, so that the thread that writes them first
// takes no page faults: another thread can take them meanwhile. Parts of heap blocks are left
// as they are; so is everything when the system cannot do it.
void populatePages(void* first, std::size_t bytes);

}  // namespace orx
