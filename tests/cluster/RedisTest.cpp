// One Redis connection against a real redis-server: pipelined commands from several threads keep each
// thread's order and are answered on the connection's io_context, never inline; commands in flight when
// Redis hangs are answered Lost, and the bound on commands in flight holds.
#include "cluster/Redis.h"

#include <algorithm>
#include <atomic>

#include "tests/cluster/ClusterTestSupport.h"

using namespace clustertest;

namespace {
class ClusterConnection : public ClusterTest {
 protected:
  // A connection on an io_context of its own thread.
  struct Connection {
    explicit Connection(const TestRedis& redis, MyClusterLimits limits = QuickLimits())
        : work(boost::asio::make_work_guard(io)) {
      MyRedisSettings s;
      std::string error;
      EXPECT_TRUE(MyRedis::ParseAddress(redis.Address(), s.address, error));
      s.name = "test";
      s.limits = limits;
      redis_ = std::make_unique<MyRedis>(io, s);
      thread = std::thread([this] { io.run(); });
      ioThread = thread.get_id();
    }
    ~Connection() {
      redis_->Close();
      work.reset();
      thread.join();
    }
    MyRedis& operator*() { return *redis_; }
    MyRedis* operator->() { return redis_.get(); }
    bool Ready() {
      return Eventually([&] { return redis_->IsReachable(); }, 5);
    }
    boost::asio::io_context io;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::unique_ptr<MyRedis> redis_;
    std::thread thread;
    std::thread::id ioThread;
  };
};
}  // namespace

TEST_F(ClusterConnection, PipelinedCommandsKeepEachThreadsOrderAndAnswerOnTheConnectionsThread) {
  Connection c(redis);
  ASSERT_TRUE(c.Ready());
  constexpr int Threads = 4, Each = 2000;
  std::atomic<int> answered{0}, outOfOrder{0}, elsewhere{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      // Each thread pushes to a list of its own: the length RPUSH answers is the push's place in order.
      for (int i = 0; i < Each; ++i)
        c->Command({"RPUSH", "list" + std::to_string(t), std::to_string(i)}, [&, i](const MyRedisReply& r) {
          if (r.kind != MyRedisReply::Kind::Integer || r.integer != i + 1) outOfOrder++;
          if (std::this_thread::get_id() != c.ioThread) elsewhere++;
          answered++;
        });
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(Eventually([&] { return answered == Threads * Each; }, 10)) << answered;
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_GE(c->Counters().commands, Threads * Each);
}

TEST_F(ClusterConnection, AReplyNeverRunsInsideTheCallThatAskedForIt) {
  Connection c(redis);
  ASSERT_TRUE(c.Ready());
  // Asked from a reply, on the io thread itself, where an inline answer would be possible.
  std::promise<bool> afterReturn;
  c->Command({"PING"}, [&](const MyRedisReply&) {
    auto hasReturned = std::make_shared<std::atomic<bool>>(false);
    c->Command({"PING"}, [&, hasReturned](const MyRedisReply&) { afterReturn.set_value(*hasReturned); });
    *hasReturned = true;
  });
  auto f = afterReturn.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(f.get());
}

TEST_F(ClusterConnection, CommandsInFlightWhenRedisHangsAreAnsweredLostAndTheBoundHolds) {
  MyClusterLimits limits = QuickLimits();
  limits.maxPendingCommands = 10;
  Connection c(redis, limits);
  ASSERT_TRUE(c.Ready());
  redis.Pause();
  std::mutex mutex;
  std::vector<std::string> lost;
  std::atomic<int> answered{0};
  for (int i = 0; i < 20; ++i)
    c->Command({"INCR", "n"}, [&](const MyRedisReply& r) {
      std::lock_guard<std::mutex> lock(mutex);
      if (r.kind == MyRedisReply::Kind::Lost) lost.push_back(r.text);
      answered++;
    });
  // Ten are refused at once; the ten written are answered Lost when the hang is seen (1 s).
  ASSERT_TRUE(Eventually([&] { return answered == 20; }, 4)) << answered;
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(lost.size(), 20u);
  EXPECT_EQ(std::count(lost.begin(), lost.end(), "too many commands in flight"), 10);
  redis.Resume();
  EXPECT_TRUE(c.Ready());
}

TEST_F(ClusterConnection, ADatabaseGivenInTheAddressIsTheOneUsed) {
  MyClusterSettings s = Settings("node-a");
  s.redis = "redis://" + redis.Address() + "/3";
  TestNode a(s);
  ASSERT_TRUE(a.Ready());
  EXPECT_EQ(redis.Integer({"EXISTS", "t:node:node-a"}), 0) << "the heartbeat went to database 0";
  redis.Run({"SELECT", "3"});
  EXPECT_EQ(redis.Integer({"EXISTS", "t:node:node-a"}), 1);
}
