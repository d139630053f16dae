// What the cluster tests share besides the Redis of their own (TestRedis.h): a node running on an
// io_context of its own thread, waiting for an asynchronous answer, and the log lines the layer wrote.
#pragma once
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cluster/Log.h"
#include "cluster/Node.h"
#include "tests/cluster/TestRedis.h"

namespace clustertest {

// The lines the layer logged, for tests that look at what an operator would see.
class LogCapture {
 public:
  LogCapture() {
    // Still written out, so a failing test shows what the layer said.
    ClusterLogSink = [this](const std::string& line) {
      fprintf(stderr, "%s\n", line.c_str());
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
    };
  }
  ~LogCapture() { ClusterLogSink = nullptr; }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
  }
  bool Has(const std::string& part) {
    for (auto& l : Lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> lines;
};

// Short times, so a test sees a dead node or a lost Redis in about a second.
inline MyClusterLimits QuickLimits() {
  MyClusterLimits l;
  l.replyTimeoutSeconds = 1;
  l.backoffFirstSeconds = 0.05;
  l.backoffMaxSeconds = 0.3;
  l.heartbeatSeconds = 0.2;
  l.nodeTtlSeconds = 0.8;
  l.readBlockMs = 200;
  return l;
}

inline MyClusterSettings Settings(const TestRedis& redis, const std::string& id, const std::string& prefix = "t:") {
  MyClusterSettings s;
  s.redis = redis.Address();
  s.key = "a cluster key of the tests, long enough";
  s.nodeId = id;
  s.prefix = prefix;
  s.rooms = {"r1", "r2", "r3"};
  s.limits = QuickLimits();
  return s;
}

// A test with a Redis of its own (skipped without redis-server) and the layer's log lines.
class ClusterTest : public ::testing::Test {
 protected:
  explicit ClusterTest(std::string password = "") : redis(std::move(password)) {}
  void SetUp() override {
    if (TestRedis::Program().empty())
      GTEST_SKIP() << "redis-server is not installed (apt-get install redis-server); CI installs it";
    ASSERT_TRUE(redis.Up()) << "the test's redis-server did not start";
  }
  MyClusterSettings Settings(const std::string& id) { return clustertest::Settings(redis, id); }

  LogCapture log;
  TestRedis redis;
};

// One node on an io_context run by a thread of its own, with the messages it received.
class TestNode {
 public:
  explicit TestNode(MyClusterSettings settings) : work(boost::asio::make_work_guard(io)) {
    node = std::make_unique<MyClusterNode>(io, std::move(settings));
    std::string error;
    isStarted = node->Start([this](const MyMail& m) { Received(m); }, error);
    EXPECT_TRUE(isStarted) << error;
    thread = std::thread([this] { io.run(); });
  }
  // A killed node is closed on its stopped io_context, as a program that ends without running it again.
  ~TestNode() {
    node->Close();
    work.reset();
    if (!isKilled) thread.join();
    node.reset();
  }
  // What SIGKILL does to a node: nothing of it runs any more (its sockets stay open, quiet).
  void Kill() {
    io.stop();
    thread.join();
    isKilled = true;
  }
  MyClusterNode& operator*() { return *node; }
  MyClusterNode* operator->() { return node.get(); }

  bool Ready(double seconds = 5) {
    return Eventually([&] { return node->IsReachable(); }, seconds);
  }

  std::vector<MyMail> Mail() {
    std::lock_guard<std::mutex> lock(mutex);
    return mail;
  }
  bool WaitForMail(size_t count, double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return mail.size() >= count; });
  }

 private:
  void Received(const MyMail& m) {
    std::lock_guard<std::mutex> lock(mutex);
    mail.push_back(m);
    changed.notify_all();
  }

  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  std::unique_ptr<MyClusterNode> node;
  std::thread thread;
  bool isStarted = false, isKilled = false;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<MyMail> mail;
};

// Waits for one answer of an asynchronous operation (a test that hangs instead fails after 10 s).
template <class T>
std::optional<T> Await(const std::function<void(std::function<void(T)>)>& start, double seconds = 10) {
  auto p = std::make_shared<std::promise<T>>();
  auto f = p->get_future();
  start([p](T value) { p->set_value(std::move(value)); });
  if (f.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) return std::nullopt;
  return f.get();
}

inline MyTakeResult Take(MyClusterNode& n, const std::string& room, const std::string& key, bool join = true,
                         const std::string& tag = "", int level = 5) {
  MyQueueEntry e;
  e.key = key;
  e.tag = tag;
  e.level = level;
  auto r =
      Await<MyTakeResult>([&](auto done) { n.TakeOrJoin(room, e, join, [done](const MyTakeResult& t) { done(t); }); });
  EXPECT_TRUE(r.has_value()) << "no answer to a take";
  return r.value_or(MyTakeResult{});
}

inline MyWithdrawResult Withdraw(MyClusterNode& n, const std::string& room, const std::string& key) {
  auto r = Await<MyWithdrawResult>(
      [&](auto done) { n.Withdraw(room, key, [done](const MyWithdrawResult& w) { done(w); }); });
  EXPECT_TRUE(r.has_value()) << "no answer to a withdraw";
  return r.value_or(MyWithdrawResult{});
}

}  // namespace clustertest
