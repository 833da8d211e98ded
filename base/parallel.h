// How many threads the image kernels use, and the one driver for row-parallel work whose
// per-thread partial results are merged in thread order (the same result for any count).
#pragma once

namespace orx {

// Threads for parallel regions: the processor count, at least 2.
int workerThreadCount();
// Tests pin the count (tile sizes depend on it); 0 restores the processor count.
void setWorkerThreadCount(int count);

}  // namespace orx
