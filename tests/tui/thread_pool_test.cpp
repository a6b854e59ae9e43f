#include "tui/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <thread>

#include "tui/message_queue.h"
#include "tui/waker.h"

namespace orvik::tui {
namespace {

using namespace std::chrono_literals;

// A hang guard, not a timing assertion: what it guards against never ends,
// so it can be far beyond any slowness of a loaded machine.
constexpr auto hangBound = 60s;

// Quitting must never wait for background work: the pool goes at once,
// the running work finishes later on its own thread, queued work never runs.
TEST(ThreadPoolTest, DestructionAbandonsRunningWorkAndDropsQueuedWork) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto ran = std::make_shared<std::atomic<int>>(0);
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();

  auto pool = std::make_unique<ThreadPool>(1);
  pool->Submit([released, ran, finished] {
    ran->fetch_add(1);
    released.wait();
    finished->set_value();
  });
  pool->Submit([ran] { ran->fetch_add(100); });
  while (ran->load() == 0) std::this_thread::sleep_for(1ms);

  auto destroyed = std::async(std::launch::async, [&pool] { pool.reset(); });
  const bool returned = destroyed.wait_for(hangBound) == std::future_status::ready;
  release.set_value();
  EXPECT_TRUE(returned) << "the pool waited for running work";
  ASSERT_EQ(done.wait_for(hangBound), std::future_status::ready);
  destroyed.wait();
  EXPECT_EQ(ran->load(), 1) << "queued work ran after the pool was gone";
}

// Work abandoned at shutdown may still deliver its message: a closed queue
// drops it, along with anything not yet taken.
TEST(MessageQueueTest, ClosedQueueDropsMessages) {
  Waker waker;
  auto queue = std::make_shared<MessageQueue<int>>(waker);
  queue->Push(1);
  queue->Close();
  queue->Push(2);
  std::deque<int> out;
  queue->TakeAll(out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace orvik::tui
