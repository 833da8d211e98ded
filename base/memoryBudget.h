// How much memory one image may take: what the system can give the process, so that an image
// too big for it is refused before its buffers are asked for.
#pragma once
#include <cstdint>

namespace orx {

// Bytes the process may still allocate: the available physical memory, lowered to the address
// space and data limits of the process when those are set.
std::uint64_t memoryBudget();
// Tests pin the budget; 0 restores the system's figure.
void setMemoryBudget(std::uint64_t bytes);

}  // namespace orx
