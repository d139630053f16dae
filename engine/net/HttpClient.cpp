/*
 * Runs web requests one at a time on a background thread and returns their outcomes to the main
 * thread. Get queues a Job in the shared Worker and starts the thread when none is running; Run
 * takes jobs in order, Fetch performs them without holding the lock, and Deliver posts the
 * callback. Shutdown joins the thread, then outdates outcomes already posted.
 */
#include "engine/net/HttpClient.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/net/HttpFetch.h"

namespace eng {
namespace {

struct Job {
  std::string url;
  std::string tag;
  HttpCallback callback;
};

struct Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> queue;
  std::thread thread;
  bool running = false;
  std::atomic<bool> stopping{false};
  std::atomic<size_t> pending{0};       // queued + running + handed over but not yet delivered
  std::atomic<unsigned> generation{0};  // bumped by Shutdown: older hand-overs are dropped

  ~Worker() { Stop(); }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!running) return;
      // Set under the mutex so the worker cannot miss it between testing its wait condition and
      // going to sleep; a running transfer polls the same flag.
      stopping = true;
      queue.clear();
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
    running = false;
    stopping = false;
  }
};

Worker& W() {
  static Worker worker;
  return worker;
}

HttpResponse Fetch(const Job& job) {
  HttpResponse r;
  r.url = job.url;
  r.tag = job.tag;
  const HttpLimits limits{HttpClient::ConnectTimeoutSeconds, HttpClient::TimeoutSeconds, HttpClient::MaxBodyBytes,
                          HttpClient::MaxRedirects};
  HttpOutcome o = HttpFetch::Get(
      job.url, limits,
      [&r](const char* data, size_t n) {
        r.body.append(data, n);
        return true;
      },
      &W().stopping);
  r.status = o.status;
  r.succeeded = o.succeeded;
  r.error = o.error;
  if (!r.succeeded) r.body.clear();
  return r;
}

// Hands one outcome to the main thread; the callback runs there.
void Deliver(HttpResponse response, HttpCallback callback) {
  if (!response.succeeded) {
    log("http GET %s (tag %s) failed: %s", response.url.c_str(), response.tag.c_str(), response.error.c_str());
  }
  unsigned generation = W().generation;
  MainThreadQueue::post([response = std::move(response), callback = std::move(callback), generation]() {
    // Returning here also leaves pending alone: Shutdown has reset it to 0, and a decrement would
    // wrap the unsigned count.
    if (generation != W().generation) return;  // the client was shut down meanwhile
    W().pending--;
    if (callback) callback(response);
  });
}

void Run() {
  Worker& w = W();
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      w.wake.wait(lock, [&] { return w.stopping || !w.queue.empty(); });
      if (w.stopping) return;
      job = std::move(w.queue.front());
      w.queue.pop_front();
    }
    HttpResponse response = Fetch(job);
    if (w.stopping) return;
    Deliver(std::move(response), std::move(job.callback));
  }
}

}  // namespace

void HttpClient::Get(const std::string& url, const std::string& tag, HttpCallback callback) {
  HttpFetch::Init();
  Worker& w = W();
  w.pending++;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    // Only waiting jobs count: with 64 queued and one being fetched, the next is refused. The
    // callback is moved only inside this branch, so the refusal below still has it.
    if (w.queue.size() < MaxQueued) {
      w.queue.push_back(Job{url, tag, std::move(callback)});
      if (!w.running) {
        w.running = true;
        w.thread = std::thread(Run);
      }
      w.wake.notify_one();
      return;
    }
  }
  HttpResponse refused;
  refused.url = url;
  refused.tag = tag;
  refused.error = "more than " + std::to_string(MaxQueued) + " requests waiting";
  Deliver(std::move(refused), std::move(callback));
}

size_t HttpClient::Pending() { return W().pending; }

void HttpClient::Shutdown() {
  W().Stop();
  // Must follow the join: a worker still inside Deliver could otherwise read the new number, and
  // its outcome would pass as current.
  W().generation++;
  W().pending = 0;
}

}  // namespace eng
