// The cluster layer's costs through a real redis-server on loopback (started by the benchmark, as the
// tests do): two nodes in one process, each on an io_context of its own thread.
//   Pairing       node a queues a player, node b takes it: two take-or-join scripts, answered in turn
//   MailRoundTrip a message from a to b and b's answer back to a, one at a time
//   MailBurst     a burst of messages from a to b, until b has handed on the last one
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cluster/Log.h"
#include "cluster/Node.h"
#include "tests/cluster/TestRedis.h"

namespace {
// One node on its own thread; `onMail` is set before the node starts.
struct BenchNode {
  BenchNode(const std::string& address, const std::string& id, std::function<void(const MyMail&)> onMail)
      : work(boost::asio::make_work_guard(io)) {
    MyClusterSettings s;
    s.redis = address;
    s.key = "the benchmark's cluster key, long enough";
    s.nodeId = id;
    s.prefix = "bench:";
    s.rooms = {"r1"};
    node = std::make_unique<MyClusterNode>(io, s);
    std::string error;
    isStarted = node->Start(std::move(onMail), error);
    if (!isStarted) fprintf(stderr, "cluster_bench: %s\n", error.c_str());
    thread = std::thread([this] { io.run(); });
  }
  ~BenchNode() {
    node->Close();
    work.reset();
    thread.join();
    node.reset();
  }
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  std::unique_ptr<MyClusterNode> node;
  std::thread thread;
  bool isStarted = false;
};

// The Redis and the two nodes, made once for the whole program.
struct Cluster {
  Cluster() {
    ClusterLogSink = [](const std::string&) {};  // the connect lines would interleave with the table
    if (!redis.Up()) return;
    a = std::make_unique<BenchNode>(redis.Address(), "bench-a", [this](const MyMail& m) { ToA(m); });
    b = std::make_unique<BenchNode>(redis.Address(), "bench-b", [this](const MyMail& m) { ToB(m); });
    isReady = a->isStarted && b->isStarted &&
              clustertest::Eventually([&] { return a->node->IsReachable() && b->node->IsReachable(); }, 10);
  }
  // b answers every "ping" with a "pong" to a; a burst's messages are only counted.
  void ToB(const MyMail& m) {
    if (m.kind == "ping") {
      MyMail back = m;
      back.direction = MyMailDirection::FromOwner;
      back.kind = "pong";
      b->node->Send("bench-a", back);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    burstSeen++;
    changed.notify_all();
  }
  void ToA(const MyMail&) {
    std::lock_guard<std::mutex> lock(mutex);
    pongs++;
    changed.notify_all();
  }

  clustertest::TestRedis redis;
  std::unique_ptr<BenchNode> a, b;
  bool isReady = false;
  std::mutex mutex;
  std::condition_variable changed;
  long pongs = 0, burstSeen = 0;
};

Cluster& Shared() {
  static Cluster c;
  return c;
}

// p50 and p99 of the iterations' own times, in microseconds, as counters beside the mean.
void Percentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

double MicrosSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count();
}

MyTakeResult TakeOrJoin(MyClusterNode& n, const std::string& key) {
  std::promise<MyTakeResult> p;
  MyQueueEntry e;
  e.key = key;
  n.TakeOrJoin("r1", e, true, [&](const MyTakeResult& r) { p.set_value(r); });
  return p.get_future().get();
}

void Pairing(benchmark::State& state) {
  Cluster& c = Shared();
  if (!c.isReady) return state.SkipWithError("no redis-server, or the nodes did not come up");
  long i = 0, paired = 0;
  std::vector<double> takes;  // the second take alone: the one that pairs
  for (auto _ : state) {
    char key[32];
    snprintf(key, sizeof key, "p%ld", i++);
    TakeOrJoin(*c.a->node, key);
    auto t = std::chrono::steady_clock::now();
    if (TakeOrJoin(*c.b->node, key).outcome == MyTakeResult::Outcome::Paired) paired++;
    takes.push_back(MicrosSince(t));
  }
  if (paired != long(state.iterations())) state.SkipWithError("a take did not pair");
  state.SetItemsProcessed(state.iterations());
  Percentiles(state, takes);
}
BENCHMARK(Pairing)->UseRealTime()->Unit(benchmark::kMicrosecond);

void MailRoundTrip(benchmark::State& state) {
  Cluster& c = Shared();
  if (!c.isReady) return state.SkipWithError("no redis-server, or the nodes did not come up");
  MyMail ping;
  ping.game = "r1_1";
  ping.kind = "ping";
  ping.body = std::string(60, 'x');  // about an "o_play:" frame
  std::vector<double> trips;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(c.mutex);
    long before = c.pongs;
    lock.unlock();
    c.a->node->Send("bench-b", ping);
    lock.lock();
    c.changed.wait(lock, [&] { return c.pongs > before; });
    trips.push_back(MicrosSince(t));
  }
  state.SetItemsProcessed(state.iterations());
  Percentiles(state, trips);
}
BENCHMARK(MailRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void MailBurst(benchmark::State& state) {
  Cluster& c = Shared();
  if (!c.isReady) return state.SkipWithError("no redis-server, or the nodes did not come up");
  const long n = state.range(0);
  MyMail m;
  m.game = "r1_2";
  m.kind = "frame";
  m.body = std::string(60, 'x');
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(c.mutex);
    long target = c.burstSeen + n;
    lock.unlock();
    for (long k = 0; k < n; ++k) c.a->node->Send("bench-b", m);
    lock.lock();
    c.changed.wait(lock, [&] { return c.burstSeen >= target; });
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(MailBurst)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
