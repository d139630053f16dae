// The folders the server hands out over plain HTTP beside its WebSocket (the content store under
// /content/, the browser build under /play/): a request path confined to its folder after resolving ".."
// and symbolic links, the content type, the cache policy, conditional answers (ETag, Last-Modified, 304)
// and precompressed ".br"/".gz" siblings. Knows nothing of the transport: the caller sends the answer.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// What the client said that changes the answer.
struct MyFileRequest {
  std::string_view path;  // below the route's prefix, still percent-encoded, without the query
  std::string_view ifNoneMatch, ifModifiedSince, acceptEncoding;
};

// The answer to one request. Owns the open file (closed with it unless taken).
struct MyFileAnswer {
  int status = 404;  // 200, 304, 301 (a folder named without its "/"), 400, 403 (leaves the folder), 404
  int fd = -1;       // the file to send with a 200, open for reading
  uint64_t size = 0;
  std::string contentType, contentEncoding, etag, lastModified, cacheControl;
  bool varies = false;  // a precompressed sibling exists: the answer depends on Accept-Encoding
  MyFileAnswer() = default;
  MyFileAnswer(MyFileAnswer&& o) noexcept;
  MyFileAnswer& operator=(MyFileAnswer&&) = delete;
  ~MyFileAnswer();
  int TakeFd();  // hands the descriptor over to the caller
};

class StaticFiles {
 public:
  // Resolves `request.path` inside the folder `root` and answers it; a folder's answer is its index.html.
  static MyFileAnswer Answer(const std::string& root, const MyFileRequest& request);

  // Pieces of the answer, each with its own rules.
  // Percent-decoding; false on a malformed escape or a NUL byte.
  static bool Decode(std::string_view encoded, std::string& out);
  // "a/./b//c/../d" to "a/b/d"; false when ".." would climb above the folder.
  static bool Normalize(std::string_view decoded, std::string& out);
  // By the file's extension; application/octet-stream when unknown.
  static const char* ContentType(std::string_view name);
  // A name carrying a content hash ("main.3f9a1c0b.js"): its content never changes, so it may be cached long.
  static bool HasHashedName(std::string_view name);
  // Whether an Accept-Encoding header takes `coding` (listed or "*", with a q-value above 0).
  static bool Accepts(std::string_view acceptEncoding, std::string_view coding);
  static std::string HttpDate(time_t t);
  static bool ParseHttpDate(std::string_view text, time_t& out);  // the IMF-fixdate form only
};
