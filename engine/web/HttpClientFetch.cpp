// The web client in the browser: the same requests and rules as the desktop's, run by the browser's
// fetch (emscripten's fetch API) instead of libcurl on a thread. Redirects are followed by the
// browser itself; cross-origin addresses answer only what the browser's rules let through.
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>

#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/net/HttpClient.h"

namespace eng {
namespace {

// Travels with one fetch as its userData: Get allocates it, Landed takes it back and frees it.
struct Job {
  std::string url;
  std::string tag;
  HttpCallback callback;
  unsigned generation;
};

// Requests whose callback is still owed, refused ones included; RunningCount covers only fetches
// handed to the browser.
size_t PendingCount = 0;
size_t RunningCount = 0;
unsigned Generation = 0;

bool AllowedScheme(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

void Deliver(HttpResponse response, HttpCallback callback, unsigned generation) {
  if (!response.succeeded) {
    log("http GET %s (tag %s) failed: %s", response.url.c_str(), response.tag.c_str(), response.error.c_str());
  }
  MainThreadQueue::post([response = std::move(response), callback = std::move(callback), generation]() {
    if (generation != Generation) return;  // the client was shut down meanwhile
    // Lowered before the callback, so Pending no longer counts this request there. Stale answers
    // return above, since Shutdown has set the count to 0 and lowering it for them would wrap it.
    PendingCount--;
    if (callback) callback(response);
  });
}

void Landed(emscripten_fetch_t* fetch, bool transferred) {
  std::unique_ptr<Job> job(static_cast<Job*>(fetch->userData));
  RunningCount--;
  HttpResponse r;
  r.url = job->url;
  r.tag = job->tag;
  r.status = fetch->status;
  // Status 0 means no HTTP reply came; a failure that has a status, such as 404, is reported with
  // that number by the next branch.
  if (!transferred && fetch->status == 0) {
    r.error = "no answer";
  } else if (r.status < 200 || r.status > 299) {
    r.error = "status " + std::to_string(r.status);
  } else if (uint64_t(fetch->numBytes) > HttpClient::MaxBodyBytes) {
    r.error = "body longer than " + std::to_string(HttpClient::MaxBodyBytes) + " bytes";
  } else {
    r.succeeded = true;
    r.body.assign(fetch->data, size_t(fetch->numBytes));
  }
  // Closing frees the fetch's data, so the body is copied into r first.
  emscripten_fetch_close(fetch);
  Deliver(std::move(r), std::move(job->callback), job->generation);
}

}  // namespace

void HttpClient::Get(const std::string& url, const std::string& tag, HttpCallback callback) {
  PendingCount++;
  HttpResponse refused;
  refused.url = url;
  refused.tag = tag;
  if (!AllowedScheme(url)) {
    refused.error = "only http and https addresses are fetched";
  } else if (RunningCount >= MaxQueued) {
    refused.error = "more than " + std::to_string(MaxQueued) + " requests waiting";
  } else {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = unsigned(TimeoutSeconds * 1000);
    attr.userData = new Job{url, tag, std::move(callback), Generation};
    attr.onsuccess = [](emscripten_fetch_t* f) { Landed(f, true); };
    attr.onerror = [](emscripten_fetch_t* f) { Landed(f, false); };
    RunningCount++;
    emscripten_fetch(&attr, url.c_str());
    return;
  }
  // Refusals take the same route as answers, so PendingCount goes down again and a Shutdown drops
  // them too.
  Deliver(std::move(refused), std::move(callback), Generation);
}

size_t HttpClient::Pending() { return PendingCount; }

// Running fetches are not stopped: they still land and lower RunningCount, which is why that count
// is left alone here.
void HttpClient::Shutdown() {
  Generation++;
  PendingCount = 0;
}

}  // namespace eng
