// Zeroed memory for level buffers. A large block is a mapping of its own marked for huge
// pages: first touching a 24-megapixel level then takes hundreds of page faults instead of
// tens of thousands, which on a busy or virtual machine cost more than the pixel work. Freed
// large blocks are kept a minute (at most 1 GiB of them) and given again, zeroed, to a block
// of the same size: the next bracket of a batch or a project opened again finds its pages.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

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
// Takes the page faults of parts of allocateZeroed blocks (populatePages) on a thread of its
// own, in the order given, while other threads go on and then write them. Whatever it has not
// reached when the object goes is left to the writers: the destructor stops the thread after
// the huge page it is on. The blocks must outlive the object. Without a thread to spare, the
// writers take every fault themselves.
class PagesInBackground {
 public:
  struct Part {
    void* first;
    std::size_t bytes;
  };
  explicit PagesInBackground(std::vector<Part> parts);
  ~PagesInBackground();
  PagesInBackground(const PagesInBackground&) = delete;
  PagesInBackground& operator=(const PagesInBackground&) = delete;

 private:
  std::atomic<bool> stop{false};
  std::thread worker;
};
// Gives every kept block back to the system, so that it counts as free memory again.
void releaseKeptPages();
// The bytes of the blocks kept now.
std::size_t keptPageBytes();
// Tests change how much is kept and for how long; this also gives back what is kept.
void setPageKeeping(std::size_t limitBytes, std::chrono::milliseconds keptFor);

}  // namespace orx
