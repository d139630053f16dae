// One HTTP(S) GET run by libcurl on the calling thread (a worker's, never the main one): the body is
// handed to a sink piece by piece, within the caller's limits, and a flag abandons it at the next
// progress check. Only http:// and https:// addresses are fetched, redirects included. The web client
// and the desktop host's download service are built on it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace eng {

struct HttpLimits {
  long connectSeconds = 0;  // TCP connect and TLS
  long totalSeconds = 0;    // the whole request
  size_t maxBytes = 0;      // a longer body fails the request
  long maxRedirects = 0;
};

struct HttpOutcome {
  long status = 0;         // HTTP status; 0 when no answer arrived
  bool succeeded = false;  // a 2xx answer whose whole body the sink took within the limits
  std::string error;       // why it failed, for logs
};

// Takes one piece of the body; false ends the request as failed.
using HttpSink = std::function<bool(const char* data, size_t size)>;

class HttpFetch {
 public:
  // Once, on the main thread, before the first Get of any thread.
  static void Init();
  static bool IsWebAddress(const std::string& url);  // http:// or https://
  static HttpOutcome Get(const std::string& url, const HttpLimits& limits, const HttpSink& sink,
                         const std::atomic<bool>* abandon);
};

}  // namespace eng
