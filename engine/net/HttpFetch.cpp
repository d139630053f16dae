/*
 * Performs one blocking web request and reduces its result to a status, a success flag and an
 * error text. Get shares a Transfer on its stack with two curl callbacks: OnBody counts and
 * forwards the body, OnProgress polls the abandon flag. After the transfer, Get combines what they
 * recorded with curl's own code.
 */
#include "engine/net/HttpFetch.h"

#include <curl/curl.h>

#include <mutex>

namespace eng {
namespace {

struct Transfer {
  const HttpSink* sink;
  const std::atomic<bool>* abandon;
  size_t received = 0, cap = 0;
  bool tooLong = false, refused = false;
};

// The cap is tested before the sink sees the piece: with a cap of 100 and 90 received, 10 more
// bytes pass, while 11 are refused whole.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Taking less than given makes curl end the transfer with CURLE_WRITE_ERROR.
  if (t->received + n > t->cap) {
    t->tooLong = true;
    return 0;
  }
  if (!(*t->sink)(data, n)) {
    t->refused = true;
    return 0;
  }
  t->received += n;
  return n;
}

// A nonzero return makes curl abort the transfer; a null abandon means it cannot be called off.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const Transfer* t = static_cast<const Transfer*>(user);
  return t->abandon && t->abandon->load() ? 1 : 0;
}

}  // namespace

void HttpFetch::Init() {
  static std::once_flag ready;
  std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HttpFetch::IsWebAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

HttpOutcome HttpFetch::Get(const std::string& url, const HttpLimits& limits, const HttpSink& sink,
                           const std::atomic<bool>* abandon) {
  HttpOutcome o;
  if (!IsWebAddress(url)) {
    o.error = "only http and https addresses are fetched";
    return o;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    o.error = "curl could not start";
    return o;
  }
  Transfer t{&sink, abandon};
  t.cap = limits.maxBytes;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalSeconds);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker thread: no alarm signals
  // Stops early when the announced length is over the limit; OnBody must still count, since a
  // server may announce none.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // Progress callbacks are off by default in curl, and without them the abandon flag would go
  // unread.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &o.status);
  curl_easy_cleanup(curl);
  // The flags are tested before the general curl code because both refusals in OnBody surface as
  // the same write error.
  if (t.tooLong || code == CURLE_FILESIZE_EXCEEDED) {
    o.error = "body longer than " + std::to_string(limits.maxBytes) + " bytes";
  } else if (t.refused) {
    o.error = "the body could not be kept";
  } else if (code != CURLE_OK) {
    o.error = errorText[0] ? errorText : curl_easy_strerror(code);
  } else if (o.status < 200 || o.status > 299) {
    // A 404 page also ends with CURLE_OK, and the sink has already received its body, so callers
    // must discard what they kept on failure.
    o.error = "status " + std::to_string(o.status);
  } else {
    o.succeeded = true;
  }
  return o;
}

}  // namespace eng
