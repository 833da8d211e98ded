#include "toolkit/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace orx;

namespace {

// A worker thread on a queue, leaving once finish() asks it to and the queue is empty.
class Worker {
 public:
  explicit Worker(JobQueue& queue) : queue_(queue), thread_([&queue] { queue.runWorker(); }) {}
  ~Worker() { finish(); }
  void finish() {
    queue_.leaveWhenEmpty(true);
    if (thread_.joinable()) thread_.join();
  }

 private:
  JobQueue& queue_;
  std::thread thread_;
};

// Records each job's first argument, and whether two jobs ever ran at once.
struct Recorder {
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  sigc::signal<void, json::Array&> signal;

  Recorder() {
    signal.connect([this](json::Array& args) {
      if (++running > 1) overlapped = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(args.at(0).getInt());
      }
      --running;
    });
  }
};

}  // namespace

TEST(JobQueue, JobsRunInPushOrderOneAtATime) {
  JobQueue queue;
  Recorder recorder;
  Worker worker(queue);
  for (int i = 0; i < 20; ++i) queue.push(recorder.signal, json::Array{i});
  worker.finish();  // leaves only after the queue is drained
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  EXPECT_EQ(recorder.order, expected);
  EXPECT_FALSE(recorder.overlapped);
  EXPECT_TRUE(queue.empty());
}

TEST(JobQueue, EverySlotSeesTheSameArgumentsInConnectionOrder) {
  JobQueue queue;
  sigc::signal<void, json::Array&> signal;
  std::vector<std::string> seen;
  signal.connect([&](json::Array& a) {
    seen.push_back("first " + a.at(0).getStr());
    a.push_back(json::Value("added by the first slot"));
  });
  signal.connect([&](json::Array& a) { seen.push_back("second sees " + a.back().getStr()); });
  Worker worker(queue);
  queue.push(signal, json::Array{"x.jpg"});
  worker.finish();
  EXPECT_EQ(seen, (std::vector<std::string>{"first x.jpg", "second sees added by the first slot"}));
}

TEST(JobQueue, AJobPushedWhileTheWorkerWaitsStartsPromptly) {
  JobQueue queue;
  std::atomic<bool> started{false};
  sigc::signal<void, json::Array&> signal;
  signal.connect([&](json::Array&) { started = true; });
  Worker worker(queue);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker is idle now
  queue.push(signal, json::Array{});
  // The worker checks at least every 10 ms; allow a loaded machine a generous margin
  // while still telling "prompt" from "waits for something else to happen".
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!started && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(started);
}

TEST(JobQueue, StopFinishesTheRunningJobAndDropsTheRest) {
  JobQueue queue;
  std::atomic<bool> inFirst{false}, release{false};
  std::vector<int> ran;
  sigc::signal<void, json::Array&> signal;
  signal.connect([&](json::Array& a) {
    if (a.at(0).getInt() == 0) {
      inFirst = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ran.push_back(a.at(0).getInt());
  });
  std::thread worker([&] { queue.runWorker(); });
  for (int i = 0; i < 3; ++i) queue.push(signal, json::Array{i});
  while (!inFirst) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    release = true;
  });
  queue.stop();  // returns only once job 0 has finished
  EXPECT_EQ(ran, std::vector<int>{0});
  worker.join();  // the worker left although it was never asked to leave when empty
  releaser.join();
  queue.push(signal, json::Array{9});
  EXPECT_TRUE(queue.empty());
}
