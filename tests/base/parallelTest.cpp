// The team helpers: every index visited once, blocks in thread order, and an exception that
// escapes a job reaching the caller after the team instead of ending the program.
#include "base/parallel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
    {"sideBySide",
     [](int n, const std::function<void(int)>& job) { orx::sideBySide(n, job); }},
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

// Jobs side by side split the workers: no more threads than workers or jobs, shares that differ
// by at most one, and the shares of the jobs running at one moment never above the workers.
TEST(TeamHelpers, SideBySideJobsShareTheWorkers) {
  const struct {
    int workers, jobs, smallestShare;
    int smallest, largest;  // the share a job may see
    int last;  // the last job's share where it is certain (a last round of one), else 0
  } cases[] = {{1, 3, 1, 1, 1, 1}, {2, 3, 1, 1, 2, 2}, {8, 3, 1, 2, 3, 0}, {8, 1, 1, 8, 8, 8},
               {3, 8, 1, 1, 2, 0}, {3, 7, 1, 1, 3, 3}, {8, 5, 1, 1, 2, 0}, {2, 4, 1, 1, 1, 1},
               {2, 3, 2, 2, 2, 2}, {8, 3, 2, 2, 3, 0}, {4, 5, 2, 2, 4, 4}, {8, 5, 2, 2, 8, 8},
               {5, 3, 2, 2, 5, 5}};
  for (const auto& c : cases) {
    const Pinned pinned(c.workers);
    std::atomic<int> running{0}, mostRunning{0};
    std::vector<int> shares(std::size_t(c.jobs), 0);
    orx::sideBySide(
        c.jobs,
        [&](int i) {
          const int share = orx::workerThreadCount();
          shares[std::size_t(i)] = share;
          const int now = running += share;
          for (int seen = mostRunning;
               now > seen && !mostRunning.compare_exchange_weak(seen, now);) {
          }
          // A team opened by the job takes the share.
          orx::inTeam(share, [&] { EXPECT_EQ(omp_get_num_threads(), share); });
          running -= share;
        },
        c.smallestShare);
    for (int share : shares) {
      EXPECT_GE(share, c.smallest) << c.workers << " workers, " << c.jobs << " jobs, shares of " << c.smallestShare;
      EXPECT_LE(share, c.largest) << c.workers << " workers, " << c.jobs << " jobs, shares of " << c.smallestShare;
    }
    if (c.last) {
      EXPECT_EQ(shares.back(), c.last) << c.workers << " workers, " << c.jobs << " jobs, shares of " << c.smallestShare;
    }
    EXPECT_LE(mostRunning, c.workers) << c.workers << " workers, " << c.jobs << " jobs, shares of " << c.smallestShare;
    EXPECT_EQ(orx::workerThreadCount(), c.workers);  // the calling thread keeps the whole count
  }
}

TEST(TeamHelpers, TileCount) {
  const struct {
    int extent, size, tiles;
  } cases[] = {{0, 128, 0}, {1, 128, 1}, {128, 128, 1}, {129, 128, 2}, {600, 300, 2},
               {601, 300, 3}, {10, 0, 0}, {-5, 4, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(orx::tileCount(c.extent, c.size), c.tiles) << c.extent << " / " << c.size;
}

// Leaves how the program started and its wait policy in the file named by ORX_WAIT_PROBE.
void reportPolicy(const char* how) {
  const char* policy = getenv("OMP_WAIT_POLICY");
  std::ofstream(getenv("ORX_WAIT_PROBE")) << how << ' ' << (policy ? policy : "unset");
}

// Run alone in the program that the next test's child starts again.
TEST(WaitPolicy, Probe) {
  if (!getenv("ORX_WAIT_PROBE")) GTEST_SKIP() << "only run by WaitPolicy.SetUnlessTheUserSetIt";
  reportPolicy("restarted");
}

TEST(WaitPolicy, SetUnlessTheUserSetIt) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("orx-wait-" + std::to_string(getpid()))).string();
  const struct {
    const char* userPolicy;  // null: unset
    const char* outcome;
  } cases[] = {{nullptr, "restarted passive"}, {"active", "kept active"},
               {"passive", "kept passive"}};
  for (const auto& c : cases) {
    std::remove(file.c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A restart runs this program again with these arguments: the probe alone.
      char self[] = "parallelTest", filter[] = "--gtest_filter=WaitPolicy.Probe";
      char* argv[] = {self, filter, nullptr};
      setenv("ORX_WAIT_PROBE", file.c_str(), 1);
      if (c.userPolicy) setenv("OMP_WAIT_POLICY", c.userPolicy, 1);
      else unsetenv("OMP_WAIT_POLICY");
      orx::startWithPassiveWait(argv);
      reportPolicy("kept");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(file);
    std::string how, policy;
    in >> how >> policy;
    EXPECT_EQ(how + " " + policy, c.outcome) << (c.userPolicy ? c.userPolicy : "unset");
  }
  std::remove(file.c_str());
}

}  // namespace
