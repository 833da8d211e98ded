#include "pyramid/zeroedPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orx {

namespace {
// Below this a block comes from the heap: a mapping of its own would waste most of a huge page.
constexpr std::size_t ownMappingBytes = std::size_t(4) << 20;
// The pages populatePages makes present in one call: one huge page.
constexpr std::uintptr_t populateStep = std::uintptr_t(2) << 20;

using Clock = std::chrono::steady_clock;

// The mappings of levels gone, kept a while for the next level of the same size: the frames
// of the next bracket in a batch, a project opened again, the next save of the same picture.
// New pages cost a fault each and the system's zeroing, and on a virtual machine the first touch
// of memory that the host took back costs more than decoding the image into it. A kept block
// is zeroed when it is given again. Blocks unused for `keptFor` go back to the system, the
// oldest first when more than `limit` bytes would be kept.
class KeptBlocks {
 public:
  // A kept block of exactly `bytes`, zeroed; null when none is kept.
  void* take(std::size_t bytes) {
    void* found = nullptr;
    {
      const std::lock_guard<std::mutex> hold(lock);
      const auto it = std::find_if(blocks.rbegin(), blocks.rend(),
                                   [&](const Block& b) { return b.bytes == bytes; });
      if (it == blocks.rend()) return nullptr;
      found = it->start;
      total -= bytes;
      blocks.erase(std::next(it).base());
    }
    std::memset(found, 0, bytes);
    return found;
  }

  // Keeps a block of allocateZeroed, or gives it back to the system.
  void keep(void* block, std::size_t bytes) {
    std::vector<Block> gone;
    {
      const std::lock_guard<std::mutex> hold(lock);
      if (bytes > limit || !startKeeper()) {
        gone.push_back({block, bytes, Clock::now()});
      } else {
        while (total + bytes > limit) {
          gone.push_back(blocks.front());
          total -= blocks.front().bytes;
          blocks.erase(blocks.begin());
        }
        blocks.push_back({block, bytes, Clock::now()});
        total += bytes;
        wake.notify_one();
      }
    }
    unmap(gone);
  }

  void releaseAll() {
    std::vector<Block> gone;
    {
      const std::lock_guard<std::mutex> hold(lock);
      gone.swap(blocks);
      total = 0;
    }
    unmap(gone);
  }

  std::size_t keptBytes() {
    const std::lock_guard<std::mutex> hold(lock);
    return total;
  }

  void setPolicy(std::size_t newLimit, std::chrono::milliseconds newKeptFor) {
    {
      const std::lock_guard<std::mutex> hold(lock);
      limit = newLimit;
      keptFor = newKeptFor;
      wake.notify_one();
    }
    releaseAll();
  }

 private:
  struct Block {
    void* start;
    std::size_t bytes;
    Clock::time_point since;  // when it was kept; blocks are in this order
  };

  static void unmap(const std::vector<Block>& gone) {
    for (const Block& b : gone) munmap(b.start, b.bytes);
  }

  // Starts the thread that gives back blocks kept too long, once; false when it cannot run
  // (then nothing is kept). Called with the lock held.
  bool startKeeper() {
    if (keeperRuns) return true;
    try {
      std::thread([this] { giveBackOldBlocks(); }).detach();
      keeperRuns = true;
    } catch (const std::system_error&) {
    }
    return keeperRuns;
  }

  // The keeper's loop, for the life of the process: the object is never destroyed.
  void giveBackOldBlocks() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      std::vector<Block> gone;
      const Clock::time_point now = Clock::now();
      while (!blocks.empty() && blocks.front().since + keptFor <= now) {
        gone.push_back(blocks.front());
        total -= blocks.front().bytes;
        blocks.erase(blocks.begin());
      }
      if (!gone.empty()) {
        hold.unlock();
        unmap(gone);
        hold.lock();
        continue;
      }
      if (blocks.empty())
        wake.wait(hold);
      else
        wake.wait_until(hold, blocks.front().since + keptFor);
    }
  }

  std::mutex lock;
  std::condition_variable wake;
  std::vector<Block> blocks;
  std::size_t total = 0;
  std::size_t limit = std::size_t(1) << 30;
  std::chrono::milliseconds keptFor = std::chrono::seconds(60);
  bool keeperRuns = false;
};

// Never destroyed: levels may still be freed while the process ends.
KeptBlocks& keptBlocks() {
  static KeptBlocks* const kept = new KeptBlocks;
  return *kept;
}

}  // namespace

void* allocateZeroed(std::size_t bytes) {
  if (bytes < ownMappingBytes) return std::calloc(bytes, 1);
  if (void* kept = keptBlocks().take(bytes)) return kept;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    // The kept blocks may be what the system lacks.
    releaseKeptPages();
    block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
  }
  // Advice only: without huge pages the block works the same, with more page faults.
  madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

namespace {

// populatePages over whole pages from the one that holds `first`, one huge page at a time
// until `stop` is set: the advice holds the process's memory map while it runs, so a longer
// call would keep every thread that maps memory or grows its heap (a decoder beside it)
// waiting for the whole block, whose fresh pages can be slow on a virtual machine.
void populateInSteps(void* first, std::size_t bytes, const std::atomic<bool>* stop) {
#ifdef MADV_POPULATE_WRITE
  if (bytes < ownMappingBytes) return;
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t end = std::uintptr_t(first) + bytes;
  for (std::uintptr_t start = std::uintptr_t(first) / page * page; start < end;) {
    if (stop && stop->load(std::memory_order_relaxed)) return;
    const std::uintptr_t next = std::min(end, (start / populateStep + 1) * populateStep);
    // Advice only: where it fails, the writer takes the page faults itself.
    if (madvise(reinterpret_cast<void*>(start), next - start, MADV_POPULATE_WRITE) != 0) return;
    start = next;
  }
#else
  (void)first;
  (void)bytes;
  (void)stop;
#endif
}

}  // namespace

void populatePages(void* first, std::size_t bytes) { populateInSteps(first, bytes, nullptr); }

PagesInBackground::PagesInBackground(std::vector<Part> parts) {
  try {
    worker = std::thread([this, parts = std::move(parts)] {
      for (const Part& part : parts) populateInSteps(part.first, part.bytes, &stop);
    });
  } catch (const std::system_error&) {
    // Without a thread to spare the writers take every fault themselves.
  }
}

PagesInBackground::~PagesInBackground() {
  stop = true;
  if (worker.joinable()) worker.join();
}

void freeZeroed(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes < ownMappingBytes)
    std::free(block);
  else
    keptBlocks().keep(block, bytes);
}

void releaseKeptPages() { keptBlocks().releaseAll(); }

std::size_t keptPageBytes() { return keptBlocks().keptBytes(); }

void setPageKeeping(std::size_t limitBytes, std::chrono::milliseconds keptFor) {
  keptBlocks().setPolicy(limitBytes, keptFor);
}

}  // namespace orx
