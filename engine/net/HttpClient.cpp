#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/Log.h"
#include "engine/NotificationCenter.h"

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

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  std::string* body = static_cast<std::string*>(user);
  size_t n = size * count;
  // Returning less than given makes curl abort the transfer with CURLE_WRITE_ERROR.
  if (body->size() + n > HttpClient::MaxBodyBytes) return 0;
  body->append(data, n);
  return n;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return W().stopping ? 1 : 0; }

bool AllowedScheme(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

HttpResponse Fetch(const Job& job) {
  HttpResponse r;
  r.url = job.url;
  r.tag = job.tag;
  if (!AllowedScheme(job.url)) {
    r.error = "only http and https addresses are fetched";
    return r;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = "curl could not start";
    return r;
  }
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, HttpClient::MaxRedirects);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, HttpClient::TimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, HttpClient::ConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker thread: no alarm signals
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(HttpClient::MaxBodyBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  if (code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED) {
    r.error = "body longer than " + std::to_string(HttpClient::MaxBodyBytes) + " bytes";
  } else if (code != CURLE_OK) {
    r.error = errorText[0] ? errorText : curl_easy_strerror(code);
  } else if (r.status < 200 || r.status > 299) {
    r.error = "status " + std::to_string(r.status);
  } else {
    r.succeeded = true;
  }
  curl_easy_cleanup(curl);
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
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Worker& w = W();
  w.pending++;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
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
  W().generation++;
  W().pending = 0;
}

}  // namespace eng
