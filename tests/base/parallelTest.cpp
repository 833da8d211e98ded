// The team helpers: every index visited once, blocks in thread order, and an exception that
// escapes a job reaching the caller after the team instead of ending the program.
#include "base/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Pinned {
  explicit Pinned(int n) { orx::setWorkerThreadCount(n); }
  ~Pinned() { orx::setWorkerThreadCount(0); }
};

// Runs `count` jobs through one helper; job(i) is called for every index.
using Helper = std::function<void(int count, const std::function<void(int)>& job)>;

const struct {
  const char* name;
  Helper run;
} helpers[] = {
    {"forEachRow", [](int n, const std::function<void(int)>& job) { orx::forEachRow(n, job); }},
    {"forEachTile",
     [](int n, const std::function<void(int)>& job) {
       orx::forEachTile(n, orx::workerThreadCount(), [&] { return job; });
     }},
    {"forEachStrip",
     [](int n, const std::function<void(int)>& job) {
       orx::forEachStrip(n, orx::workerThreadCount(), [&] { return job; });
     }},
    {"rowsInParallel",
     [](int n, const std::function<void(int)>& job) {
       orx::rowsInParallel<int>(n, [&](int y, int&) { job(y); });
     }},
    {"convertAndWriteBlocks",
     [](int n, const std::function<void(int)>& job) {
       orx::convertAndWriteBlocks(n, 7, [](int) {}, job);
     }},
};

TEST(TeamHelpers, VisitEveryIndexOnceForAnyWorkerCount) {
  for (int workers : {1, 2, 8})
    for (const auto& h : helpers) {
      const Pinned pinned(workers);
      std::vector<int> visits(100, 0);
      h.run(100, [&](int i) { ++visits[std::size_t(i)]; });
      EXPECT_EQ(std::accumulate(visits.begin(), visits.end(), 0), 100) << h.name << workers;
      EXPECT_EQ(*std::min_element(visits.begin(), visits.end()), 1) << h.name << workers;
    }
}

TEST(TeamHelpers, AJobsExceptionReachesTheCaller) {
  const Pinned pinned(8);
  for (const auto& h : helpers) {
    try {
      h.run(64, [](int i) {
        if (i % 9 == 4) throw std::runtime_error("row " + std::to_string(i) + " failed");
      });
      ADD_FAILURE() << h.name << ": nothing raised";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("failed"), std::string::npos) << h.name;
    }
  }
  // The writer of convertAndWriteBlocks fails alike.
  EXPECT_THROW(orx::convertAndWriteBlocks(
                   50, 7, [](int b) { if (b == 2) throw std::runtime_error("write"); }, [](int) {}),
               std::runtime_error);
  EXPECT_THROW(orx::inTeam(8, [] { throw std::runtime_error("team"); }), std::runtime_error);
}

TEST(TeamHelpers, TileCount) {
  const struct {
    int extent, size, tiles;
  } cases[] = {{0, 128, 0}, {1, 128, 1}, {128, 128, 1}, {129, 128, 2}, {600, 300, 2},
               {601, 300, 3}, {10, 0, 0}, {-5, 4, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(orx::tileCount(c.extent, c.size), c.tiles) << c.extent << " / " << c.size;
}

}  // namespace
