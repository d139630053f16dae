// The web client: HTTP(S) GET requests carrying a tag, run by libcurl on one worker thread, each
// answered by its completion callback on the main thread (through the engine's main-thread hand-over,
// so it runs while the main loop drains it). Only http:// and https:// addresses are fetched.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace eng {

struct HttpResponse {
  std::string url;
  std::string tag;         // as given to Get
  long status = 0;         // HTTP status; 0 when no answer arrived
  bool succeeded = false;  // an answer with a 2xx status and a body within the limit
  std::string body;        // the whole body when succeeded, else empty
  std::string error;       // why it failed, for logs
};

using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpClient {
 public:
  // --- limits
  static constexpr size_t MaxBodyBytes = 4u << 20;  // longer bodies fail the request
  static constexpr long TimeoutSeconds = 20;        // whole request
  static constexpr long ConnectTimeoutSeconds = 8;
  static constexpr size_t MaxQueued = 64;  // requests waiting; more fail at once
  static constexpr long MaxRedirects = 3;

  // --- requests (main thread)
  // Queues a GET of url; callback runs exactly once on the main thread with the outcome.
  static void Get(const std::string& url, const std::string& tag, HttpCallback callback);
  // Requests queued or running whose callbacks have not been handed over yet.
  static size_t Pending();
  // Stops the worker; unfinished requests are dropped without their callbacks. Get starts it again.
  static void Shutdown();
};

}  // namespace eng
