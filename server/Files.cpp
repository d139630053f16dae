/*
 * Turns one request path into a status, its headers and, for a 200, an open descriptor. Answer
 * drives the rest in a fixed order: decode, drop the dots, resolve links, check the folder, choose
 * a variant, compare validators. Each step relies on the one before, so they cannot be swapped.
 * The descriptor lives in the move-only MyFileAnswer, which closes it unless TakeFd hands it on.
 */
#include "server/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "server/Log.h"

namespace {
MyLogLimiter OutsideLog;

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The canonical form of a path (every link and ".." resolved); "" when it does not exist.
std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  // Any failure of realpath gives "", a folder that may not be searched as much as a missing name.
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Compares text only, so both paths must be canonical. The character after the prefix has to be a
// slash: with root "/srv/play", "/srv/play/a.js" is inside, while "/srv/playground/a.js" has a 'g'
// there and is not. Root "/" already ends in its slash.
bool Inside(const std::string& real, const std::string& rootReal) {
  return real == rootReal || (real.size() > rootReal.size() && real.compare(0, rootReal.size(), rootReal) == 0 &&
                              (rootReal == "/" || real[rootReal.size()] == '/'));
}

// Opens a regular file that `real` names (already resolved, so O_NOFOLLOW only closes the window in
// which a component could be swapped for a link); -1 otherwise.
int OpenRegular(const std::string& real, struct stat& st) {
  int fd = open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  // fstat asks about the descriptor, not the name, so st describes the very file that will be sent
  // even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Size and modification time in nanoseconds, both in hex, then the coding: the tag of a 4096-byte
// brotli sibling starts with 1000- and ends with -br, inside its quotes. The coding keeps the
// variants of one file apart in caches.
std::string Etag(const struct stat& st, const char* coding) {
  char buf[96];
  long long ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  snprintf(buf, sizeof buf, "\"%llx-%llx%s%s\"", (unsigned long long)st.st_size, (unsigned long long)ns,
           *coding ? "-" : "", coding);
  return buf;
}

// If-None-Match holds a list of tags or "*"; weak and strong forms compare equal for a GET.
bool MatchesTag(std::string_view header, const std::string& tag) {
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(',', pos);
    if (end == std::string_view::npos) end = header.size();
    std::string_view t = header.substr(pos, end - pos);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (t.substr(0, 2) == "W/") t.remove_prefix(2);
    if (t == "*" || t == tag) return true;
    pos = end + 1;
  }
  return false;
}
}  // namespace

// TakeFd leaves -1 in the source, so the descriptor is closed once although both objects are
// destroyed.
MyFileAnswer::MyFileAnswer(MyFileAnswer&& o) noexcept
    : status(o.status),
      fd(o.TakeFd()),
      size(o.size),
      contentType(std::move(o.contentType)),
      contentEncoding(std::move(o.contentEncoding)),
      etag(std::move(o.etag)),
      lastModified(std::move(o.lastModified)),
      cacheControl(std::move(o.cacheControl)),
      varies(o.varies) {}

MyFileAnswer::~MyFileAnswer() {
  if (fd >= 0) close(fd);
}

int MyFileAnswer::TakeFd() {
  int f = fd;
  fd = -1;
  return f;
}

// Decodes once, and before Normalize: "%2e%2e" is then seen as "..", while "%252e" stays the
// literal text "%2e". On false, out may hold the part decoded so far.
bool StaticFiles::Decode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Both digits must be present: "%4" at the end fails here, "%41" gives 'A'.
      if (i + 2 >= in.size()) return false;
      int hi = Hex(in[i + 1]), lo = Hex(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = char(hi * 16 + lo);
      i += 2;
    }
    // A NUL would cut the path short at the later c_str() calls, so the system would see another
    // path than the checks did.
    if (c == '\0') return false;
    out += c;
  }
  return true;
}

// Collects the kept segments in out, without a slash at either end. An empty path and "/" both
// give "" and true, meaning the folder itself.
bool StaticFiles::Normalize(std::string_view in, std::string& out) {
  out.clear();
  size_t pos = 0;
  while (pos <= in.size()) {
    size_t end = in.find('/', pos);
    if (end == std::string_view::npos) end = in.size();
    std::string_view seg = in.substr(pos, end - pos);
    if (seg == "..") {
      if (out.empty()) return false;
      size_t cut = out.rfind('/');
      // Drops the last segment: "a/b" becomes "a", and "a", which has no slash, becomes empty.
      out.resize(cut == std::string::npos ? 0 : cut);
    } else if (!seg.empty() && seg != ".") {
      if (!out.empty()) out += '/';
      out += seg;
    }
    pos = end + 1;
  }
  return true;
}

const char* StaticFiles::ContentType(std::string_view name) {
  static const struct {
    const char* ext;
    const char* type;
  } Types[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".ogg", "audio/ogg"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".woff2", "font/woff2"},
      {".data", "application/octet-stream"},
  };
  // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
  size_t dot = name.rfind('.'), slash = name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string_view ext = name.substr(dot);
  // Only the name's side is lower-cased, so the table's extensions must be in lower case.
  for (const auto& t : Types) {
    if (ext.size() != strlen(t.ext)) continue;
    bool same = true;
    for (size_t i = 0; i < ext.size() && same; ++i) same = char(tolower((unsigned char)ext[i])) == t.ext[i];
    if (same) return t.type;
  }
  return "application/octet-stream";
}

bool StaticFiles::HasHashedName(std::string_view name) {
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // A dot-separated part of the name, before the extension, of at least 8 hex digits.
  size_t last = name.rfind('.');
  if (last == std::string_view::npos) return false;
  size_t pos = name.find('.');
  // The last dot starts the extension and ends the walk: "main.3f9a1c0b.js" has the eight
  // characters between its dots tested, "app.wasm" has nothing to test.
  while (pos != std::string_view::npos && pos < last) {
    size_t next = name.find('.', pos + 1);
    std::string_view part = name.substr(pos + 1, next - pos - 1);
    bool hex = part.size() >= 8;
    for (char c : part) hex = hex && Hex(c) >= 0;
    if (hex) return true;
    pos = next;
  }
  return false;
}

bool StaticFiles::Accepts(std::string_view header, std::string_view coding) {
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(',', pos);
    if (end == std::string_view::npos) end = header.size();
    std::string_view item = header.substr(pos, end - pos);
    pos = end + 1;
    size_t semi = item.find(';');
    std::string_view name = item.substr(0, semi);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    bool same = name.size() == coding.size();
    for (size_t i = 0; i < name.size() && same; ++i) same = tolower((unsigned char)name[i]) == coding[i];
    if (!same && name != "*") continue;
    if (semi == std::string_view::npos) return true;
    std::string_view params = item.substr(semi + 1);
    size_t q = params.find("q=");
    if (q == std::string_view::npos) return true;
    // "gzip;q=0" gives 0 and refuses, "gzip;q=0.5" accepts. The copy supplies the terminating NUL
    // that strtod needs and a string_view lacks.
    return strtod(std::string(params.substr(q + 2)).c_str(), nullptr) > 0;
  }
  return false;
}

std::string StaticFiles::HttpDate(time_t t) {
  tm g;
  gmtime_r(&t, &g);
  char buf[64];
  strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &g);
  return buf;
}

bool StaticFiles::ParseHttpDate(std::string_view text, time_t& out) {
  tm g{};
  std::string s(text);
  const char* end = strptime(s.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &g);
  // Text left over after "GMT" refuses the date too; out is then untouched.
  if (!end || *end) return false;
  // timegm reads the fields as UTC, where mktime would apply the server's time zone.
  out = timegm(&g);
  return true;
}

// The folder is resolved at every request, so a build that (re)makes it while the server runs is served.
// Lexical normalisation refuses ".." before the file system is asked; realpath then resolves every link,
// and the result must still lie inside the folder's own canonical path.
MyFileAnswer StaticFiles::Answer(const std::string& root, const MyFileRequest& req) {
  // Starts as a 404, so a return that sets no status means not found.
  MyFileAnswer a;
  std::string decoded, rel;
  if (!Decode(req.path, decoded)) {
    a.status = 400;
    return a;
  }
  if (!Normalize(decoded, rel)) {
    ServerLogLimited(OutsideLog, "http: refused a path above its folder");
    a.status = 404;
    return a;
  }
  std::string rootReal = Real(root);
  if (rootReal.empty()) return a;
  std::string real = Real(rootReal + "/" + rel);
  if (real.empty()) return a;
  if (!Inside(real, rootReal)) {
    ServerLogLimited(OutsideLog, "http: refused %s: a link leads out of its folder", rel.c_str());
    a.status = 403;
    return a;
  }
  struct stat st;
  if (stat(real.c_str(), &st) != 0) return a;
  if (S_ISDIR(st.st_mode)) {
    // A folder named without its "/" is sent to its "/" form, so the page's relative links resolve.
    if (!decoded.empty() && decoded.back() != '/') {
      // The test reads decoded because Normalize has dropped the final slash. An empty path is the
      // root folder and goes on to its index.
      a.status = 301;
      return a;
    }
    // index.html may itself be a link, hence the second check against the root.
    real = Real(real + "/index.html");
    if (real.empty()) return a;
    if (!Inside(real, rootReal)) {
      ServerLogLimited(OutsideLog, "http: refused %s/index.html: a link leads out of its folder", rel.c_str());
      a.status = 403;
      return a;
    }
  }
  // Taken from the plain name: "app.js" sent as "app.js.br" is still JavaScript, only encoded.
  a.contentType = ContentType(real);
  a.cacheControl = HasHashedName(real) ? "public, max-age=31536000, immutable" : "no-cache";
  // A precompressed sibling made by the build is preferred when the client takes it: brotli, then gzip.
  const char* coding = "";
  static const struct {
    const char* suffix;
    const char* coding;
  } Siblings[] = {{".br", "br"}, {".gz", "gzip"}};
  for (const auto& s : Siblings) {
    std::string sib = Real(real + s.suffix);
    struct stat sst;
    if (sib.empty() || !Inside(sib, rootReal) || stat(sib.c_str(), &sst) != 0 || !S_ISREG(sst.st_mode)) continue;
    // Set even when this client refuses the coding, since a cache must know that another client
    // may get different bytes.
    a.varies = true;
    // The first sibling that is accepted and opens wins, so the table's order is the preference.
    if (*coding || !Accepts(req.acceptEncoding, s.coding)) continue;
    int fd = OpenRegular(sib, sst);
    if (fd < 0) continue;
    a.fd = fd;
    // From here size, tag and date describe the sibling, whose bytes are the ones sent.
    st = sst;
    coding = s.coding;
  }
  if (a.fd < 0) {
    a.fd = OpenRegular(real, st);
    if (a.fd < 0) return a;
  }
  a.contentEncoding = coding;
  a.size = uint64_t(st.st_size);
  a.etag = Etag(st, coding);
  a.lastModified = HttpDate(st.st_mtim.tv_sec);
  // If-None-Match, when given, decides alone: without a matching tag the date is not consulted.
  // HTTP dates hold whole seconds, so only tv_sec is compared.
  bool fresh = false;
  time_t since = 0;
  if (!req.ifNoneMatch.empty())
    fresh = MatchesTag(req.ifNoneMatch, a.etag);
  else if (!req.ifModifiedSince.empty() && ParseHttpDate(req.ifModifiedSince, since))
    fresh = st.st_mtim.tv_sec <= since;
  if (fresh) {
    // A 304 carries no body, so the file is closed now; TakeFd keeps the destructor from closing
    // it again.
    close(a.TakeFd());
    a.status = 304;
    return a;
  }
  a.status = 200;
  return a;
}
