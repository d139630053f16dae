// The HTTP routes beside the WebSocket: /api/versions, the content store at /content/ and the browser
// build at /play/, against a real server on port 0 serving folders this test makes; and the pieces of
// the file answers (decoding, normalising, types, hashed names, Accept-Encoding, dates) on their own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "TestSupport.h"
#include "server/Files.h"
#include "server/Net.h"
#include "server/WsClient.h"

namespace {

// A status of 0 means that no HTTP answer could be read, which is how MethodsAndHead recognises a
// connection closed without one.
struct MyHttpAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  // The lookup is exact, so `name` must be given in lower case. An absent header gives "", which
  // lets a test compare with "" to show that a header was not sent.
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

// Splits a raw answer at the first blank line. Text that does not begin with "HTTP/1.1 " or has no
// blank line gives the default answer with status 0 instead of failing here.
MyHttpAnswer ReadAnswer(const std::string& raw) {
  MyHttpAnswer a;
  size_t end = raw.find("\r\n\r\n");
  if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return a;
  a.status = std::stoi(raw.substr(9, 3));
  size_t pos = raw.find("\r\n") + 2;
  // `end` is where the last header's line break begins, so after that header `pos` is end + 2 and
  // the loop stops. An answer without headers starts at end + 2 and skips the loop.
  while (pos < end) {
    size_t eol = raw.find("\r\n", pos);
    std::string line = raw.substr(pos, eol - pos);
    size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = char(tolower((unsigned char)c));
    // The value starts at the first character after the colon that is not a space. A header sent
    // twice keeps only its last value.
    a.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    pos = eol + 2;
  }
  // The body is everything after the four bytes of the blank line, taken as it came:
  // Content-Length is not applied to it, so a HEAD answer that wrongly carried a body would show
  // up here.
  a.body = raw.substr(end + 4);
  return a;
}

// The temporary stream is closed at the end of the statement, so the file is complete when this
// returns. An existing file is replaced, which the caching test uses to change the page.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each test gets its own temporary folder and its own running server, so files and links added by
// one test are not seen by another.
class HttpTest : public ::testing::Test {
 protected:
  // A web folder, a content folder and a file outside both, with links in and out.
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/glyph-http-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    web = dir + "/site";
    content = dir + "/content";
    ASSERT_EQ(mkdir(web.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((web + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(content.c_str(), 0755), 0);
    WriteFile(web + "/index.html", "<!doctype html><title>page</title>");
    WriteFile(web + "/app.js", "console.log(1)");
    // The length is given because the bytes contain zeros: without it the string would end at the
    // first one and the file would be empty.
    WriteFile(web + "/app.wasm", std::string("\0asm\1\0\0\0", 8));
    // The two siblings hold plain marker text instead of compressed data, so the body alone tells
    // which file the server picked.
    WriteFile(web + "/app.wasm.br", "BROTLI-BYTES");
    WriteFile(web + "/app.wasm.gz", "GZIP-BYTES");
    WriteFile(web + "/app.data", "DATA");
    WriteFile(web + "/main.0123abcd.js", "hashed()");
    WriteFile(web + "/sub/index.html", "<p>sub</p>");
    WriteFile(web + "/pic.png", "\x89PNG");
    WriteFile(content + "/note.txt", "a note");
    WriteFile(content + "/rooms.json", "{}");
    WriteFile(dir + "/secret.txt", "SECRET");
    // The first link points at a file outside the web folder and the second at the parent of it.
    // Through "updir" a request can end outside (updir/secret.txt) or back inside
    // (updir/site/app.js), so the answer has to depend on where the path finally leads, not on
    // whether it crosses a link.
    ASSERT_EQ(symlink((dir + "/secret.txt").c_str(), (web + "/out.txt").c_str()), 0);
    ASSERT_EQ(symlink(dir.c_str(), (web + "/updir").c_str()), 0);
    ASSERT_EQ(symlink("app.js", (web + "/alias.js").c_str()), 0);  // a link that stays inside is served
    Start({"--web-dir", web, "--content-dir", content});
  }
  // This also runs when SetUp stopped at a failed assertion, so the server may not exist yet. It
  // is shut down before its folders are deleted, and rm removes the links themselves without
  // following "updir".
  void TearDown() override {
    if (server) server->Shutdown();
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // Can be called again within a test to replace the server with one using other flags. The port
  // is read anew each time, because Ask sends to whatever `port` holds.
  void Start(std::vector<std::string> flags) {
    if (server) server->Shutdown();
    std::string error;
    server = StartTestServer(std::move(flags), &error);
    ASSERT_TRUE(server) << error;
    port = server->Port();
  }
  // Sends the target exactly as written, so "..", "%2e" and the like reach the server without a
  // client tidying them first. Each line in `headers` must end in "\r\n", since the blank line
  // that ends the request is added right after them.
  MyHttpAnswer Ask(const std::string& method, const std::string& target, const std::string& headers = "") {
    return ReadAnswer(MyWsClient::HttpExchange(
        "127.0.0.1", port, method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n"));
  }

  std::string dir, web, content;
  std::unique_ptr<GlyphServer> server;
  int port = 0;
};

// The refusals differ by cause: 400 for an escape that cannot be decoded, 404 for a path whose
// ".." steps climb out of the folder or that names nothing, and 403 for a link that leads outside.
// "/play/sub/../../secret.txt" is back at the folder after the first ".." and leaves it with the
// second, so it gets 404.
TEST_F(HttpTest, RoutesAnswerFilesInsideTheirFoldersOnly) {
  struct Case {
    const char* target;
    int status;
    const char* type;  // "" : not checked
    const char* body;  // nullptr: not checked
  } cases[] = {
      {"/api/versions", 200, "text/plain; charset=utf-8", "12,11"},
      {"/play/", 200, "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
      {"/play/index.html", 200, "text/html; charset=utf-8", nullptr},
      {"/play/app.js", 200, "text/javascript; charset=utf-8", "console.log(1)"},
      {"/play/app.wasm", 200, "application/wasm", nullptr},
      {"/play/app.data", 200, "application/octet-stream", "DATA"},
      {"/play/pic.png", 200, "image/png", nullptr},
      {"/play/sub/", 200, "text/html; charset=utf-8", "<p>sub</p>"},
      {"/play/alias.js", 200, "text/javascript; charset=utf-8", "console.log(1)"},
      {"/play/app.js?v=3", 200, "", "console.log(1)"},
      {"/play/%61pp.js", 200, "", "console.log(1)"},
      {"/play/./sub/../app.js", 200, "", "console.log(1)"},
      {"/content/note.txt", 200, "text/plain; charset=utf-8", "a note"},
      {"/content/rooms.json", 200, "application/json", "{}"},
      {"/play/missing.js", 404, "", nullptr},
      {"/content/", 404, "", nullptr},  // no index, no listing
      {"/play/../secret.txt", 404, "", nullptr},
      {"/play/%2e%2e/secret.txt", 404, "", nullptr},
      {"/play/%2E%2E%2Fsecret.txt", 404, "", nullptr},
      {"/play/sub/../../secret.txt", 404, "", nullptr},
      {"/content/../site/app.js", 404, "", nullptr},
      {"/play/out.txt", 403, "", nullptr},
      {"/play/updir/secret.txt", 403, "", nullptr},
      {"/play/updir/site/app.js", 200, "", "console.log(1)"},  // the link leads back inside
      {"/play/%00", 400, "", nullptr},
      {"/play/%zz", 400, "", nullptr},
      {"/api/other", 404, "", nullptr},
  };
  for (const Case& c : cases) {
    MyHttpAnswer a = Ask("GET", c.target);
    EXPECT_EQ(a.status, c.status) << c.target;
    if (*c.type) {
      EXPECT_EQ(a.Header("content-type"), c.type) << c.target;
    }
    if (c.body) {
      EXPECT_EQ(a.body, c.body) << c.target;
    }
    // Checked for every target, including those whose body is not compared, so a refusal that
    // carried the outside file's text would fail too.
    EXPECT_EQ(a.body.find("SECRET"), std::string::npos) << c.target;
  }
  // A folder named without its "/" is sent to the "/" form.
  MyHttpAnswer r = Ask("GET", "/play");
  EXPECT_EQ(r.status, 301);
  // The slash matters to the page's relative links: "app.js" on a page at "/play" resolves to
  // "/app.js", but at "/play/" it resolves to "/play/app.js".
  EXPECT_EQ(r.Header("location"), "/play/");
  r = Ask("GET", "/play/sub");
  EXPECT_EQ(r.status, 301);
  EXPECT_EQ(r.Header("location"), "/play/sub/");
}

TEST_F(HttpTest, MethodsAndHead) {
  MyHttpAnswer a = Ask("HEAD", "/play/app.js");
  EXPECT_EQ(a.status, 200);
  // The length is that of the body a GET would bring, the 14 characters of "console.log(1)",
  // although HEAD sends none of it.
  EXPECT_EQ(a.Header("content-length"), "14");
  EXPECT_EQ(a.Header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(a.body, "");
  a = Ask("HEAD", "/healthz");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "");
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
    a = Ask(method, "/play/app.js");
    EXPECT_EQ(a.status, 405) << method;
    EXPECT_EQ(a.Header("allow"), "GET, HEAD") << method;
  }
  // A request with a body is not read: the connection is closed without an answer.
  std::string withBody = "GET /play/app.js HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello";
  // Sent without Ask, which ends its request at the blank line and so has no place for a body.
  EXPECT_EQ(MyWsClient::HttpExchange("127.0.0.1", port, withBody), "");
  // Headers past the limit are refused the same way.
  EXPECT_EQ(Ask("GET", "/play/app.js", "X-Pad: " + std::string(9000, 'p') + "\r\n").status, 0);
}

// A name carrying a hash can be kept for a year (31536000 s = 365 x 86400) because changed content
// would come under a new name. The page keeps its name, so "no-cache" makes a browser ask again
// before each use, and the tag and date keep that cheap.
TEST_F(HttpTest, CachingAndConditionalAnswers) {
  MyHttpAnswer page = Ask("GET", "/play/");
  EXPECT_EQ(page.Header("cache-control"), "no-cache");
  MyHttpAnswer hashed = Ask("GET", "/play/main.0123abcd.js");
  EXPECT_EQ(hashed.Header("cache-control"), "public, max-age=31536000, immutable");
  std::string tag = page.Header("etag");
  ASSERT_FALSE(tag.empty());
  ASSERT_FALSE(page.Header("last-modified").empty());

  MyHttpAnswer a = Ask("GET", "/play/", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(a.status, 304);
  EXPECT_EQ(a.body, "");
  EXPECT_EQ(a.Header("etag"), tag);
  // One matching entry anywhere in the list is enough, and the weak mark "W/" does not prevent the
  // match.
  EXPECT_EQ(Ask("GET", "/play/", "If-None-Match: \"other\", W/" + tag + "\r\n").status, 304);
  EXPECT_EQ(Ask("GET", "/play/", "If-None-Match: \"other\"\r\n").status, 200);
  // A date equal to the file's own counts as unchanged. An earlier date brings the whole file, and
  // so does a date that cannot be read, since the condition is then ignored.
  EXPECT_EQ(Ask("GET", "/play/", "If-Modified-Since: " + page.Header("last-modified") + "\r\n").status, 304);
  EXPECT_EQ(Ask("GET", "/play/", "If-Modified-Since: Thu, 01 Jan 2004 00:00:00 GMT\r\n").status, 200);
  EXPECT_EQ(Ask("GET", "/content/note.txt", "If-Modified-Since: not a date\r\n").status, 200);

  // A changed file gets a new tag, so the old one no longer answers 304.
  WriteFile(web + "/index.html", "<!doctype html><title>new page</title>");
  // Both versions of the page may be written within the same second, so the time is moved five
  // seconds ahead to make sure that it differs.
  timeval later[2] = {{time(nullptr) + 5, 0}, {time(nullptr) + 5, 0}};
  ASSERT_EQ(utimes((web + "/index.html").c_str(), later), 0);
  a = Ask("GET", "/play/", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(a.status, 200);
  EXPECT_NE(a.Header("etag"), tag);
  EXPECT_EQ(a.body, "<!doctype html><title>new page</title>");
}

// When both codings are allowed br wins, also under "*", and q=0 rules a coding out. The type
// stays that of the wasm file whichever sibling is sent, and Vary is present even on the plain
// form, so that a shared cache keeps the forms apart.
TEST_F(HttpTest, PrecompressedSiblingsFollowAcceptEncoding) {
  struct Case {
    const char* accept;
    const char* encoding;
    const char* body;
  } cases[] = {
      {"", "", nullptr},
      {"Accept-Encoding: gzip, deflate, br\r\n", "br", "BROTLI-BYTES"},
      {"Accept-Encoding: gzip\r\n", "gzip", "GZIP-BYTES"},
      {"Accept-Encoding: br;q=0, gzip;q=0.5\r\n", "gzip", "GZIP-BYTES"},
      {"Accept-Encoding: br;q=0, gzip;q=0\r\n", "", nullptr},
      {"Accept-Encoding: identity\r\n", "", nullptr},
      {"Accept-Encoding: *\r\n", "br", "BROTLI-BYTES"},
  };
  std::set<std::string> tags;
  for (const Case& c : cases) {
    MyHttpAnswer a = Ask("GET", "/play/app.wasm", c.accept);
    EXPECT_EQ(a.status, 200) << c.accept;
    EXPECT_EQ(a.Header("content-type"), "application/wasm") << c.accept;
    EXPECT_EQ(a.Header("content-encoding"), c.encoding) << c.accept;
    EXPECT_EQ(a.Header("vary"), "Accept-Encoding") << c.accept;
    EXPECT_EQ(a.body, c.body ? std::string(c.body) : std::string("\0asm\1\0\0\0", 8)) << c.accept;
    // The seven cases are three plain, two br and two gzip answers. They must give three different
    // tags, or a client holding one form could be told that it is still valid for another.
    tags.insert(a.Header("etag"));
    // Each form revalidates against its own tag.
    EXPECT_EQ(
        Ask("GET", "/play/app.wasm", std::string(c.accept) + "If-None-Match: " + a.Header("etag") + "\r\n").status, 304)
        << c.accept;
  }
  EXPECT_EQ(tags.size(), 3u);  // plain, br, gzip
  // A file without siblings does not vary.
  EXPECT_EQ(Ask("GET", "/play/app.js", "Accept-Encoding: br\r\n").Header("vary"), "");
  // A sibling that is a link out of the folder is never sent.
  ASSERT_EQ(symlink((dir + "/secret.txt").c_str(), (web + "/app.js.br").c_str()), 0);
  MyHttpAnswer a = Ask("GET", "/play/app.js", "Accept-Encoding: br\r\n");
  // The link is passed over and the plain file sent, unlike a direct request for a link out of the
  // folder, which gets 403.
  EXPECT_EQ(a.body, "console.log(1)");
  EXPECT_EQ(a.Header("content-encoding"), "");
}

TEST_F(HttpTest, DefaultFoldersAreTheBuildsOwn) {
  Start({});
  MyHttpAnswer a = Ask("GET", "/content/welcome.txt");
  EXPECT_EQ(a.status, 200);
  // rfind with position 0 can match only at the very start, so this tests how the body begins.
  EXPECT_EQ(a.body.rfind("Glyph Raiders", 0), 0u) << a.body;
  // A missing web build is a plain 404, not a failed start.
  Start({"--web-dir", dir + "/nowhere"});
  EXPECT_EQ(Ask("GET", "/play/").status, 404);
}

// A server killed while connections were open leaves its port in TIME_WAIT; the next one binds at once.
TEST_F(HttpTest, RestartBindsTheSamePortAtOnce) {
  int first = port;
  MyWsClient c;
  ASSERT_TRUE(c.Connect("127.0.0.1", port, "/"));
  EXPECT_EQ(Ask("GET", "/healthz").status, 200);  // the server closes first: its side waits
  // `c` is still connected here, so the server stops with a live connection. The old server is
  // then destroyed before the new one asks for the same port number.
  server->Shutdown();
  server.reset();
  MyServerOptions o;
  std::string error;
  ASSERT_TRUE(ServerOptions::Parse({"--port", std::to_string(first), "--threads", "1"}, o, error)) << error;
  server = std::make_unique<GlyphServer>();
  ASSERT_TRUE(server->Start(o, &BuiltDictionary()));
  EXPECT_EQ(server->Port(), first);
  EXPECT_EQ(Ask("GET", "/healthz").status, 200);
}

// Decoding comes first and normalising works on its result, because "%2e%2e/x" shows its ".." only
// once decoded. Climbing above the start fails even if the path goes on: "a/../../b" is refused,
// while "a/.." is the folder itself and gives "".
TEST(StaticFiles, DecodeAndNormalize) {
  struct Case {
    const char* in;
    bool decodes;
    const char* decoded;
    bool stays;
    const char* normal;
  } cases[] = {
      {"a/b.js", true, "a/b.js", true, "a/b.js"},
      {"%61%2Fb", true, "a/b", true, "a/b"},
      {"./a//b/./c", true, "./a//b/./c", true, "a/b/c"},
      {"a/../b", true, "a/../b", true, "b"},
      {"a/..", true, "a/..", true, ""},
      {"..", true, "..", false, ""},
      {"a/../../b", true, "a/../../b", false, ""},
      {"%2e%2e/x", true, "../x", false, ""},
      {"...", true, "...", true, "..."},  // a name, not a step up
      {"a%2", false, "", false, ""},
      {"a%", false, "", false, ""},
      {"%g0", false, "", false, ""},
      {"a%00b", false, "", false, ""},
  };
  for (const Case& c : cases) {
    std::string d, n;
    EXPECT_EQ(StaticFiles::Decode(c.in, d), c.decodes) << c.in;
    // After a failed decoding there is no path to normalise, so the remaining columns of such a
    // row are not used.
    if (!c.decodes) continue;
    EXPECT_EQ(d, c.decoded) << c.in;
    EXPECT_EQ(StaticFiles::Normalize(d, n), c.stays) << c.in;
    if (c.stays) {
      EXPECT_EQ(n, c.normal) << c.in;
    }
  }
}

TEST(StaticFiles, TypesHashesEncodingsAndDates) {
  // The types are C strings, so they are compared by their text and not by address. The cases show
  // that the extension's case does not matter and that a dot in a folder's name is not taken for
  // one.
  EXPECT_STREQ(StaticFiles::ContentType("a/b.WASM"), "application/wasm");
  EXPECT_STREQ(StaticFiles::ContentType("x.ogg"), "audio/ogg");
  EXPECT_STREQ(StaticFiles::ContentType("x.json"), "application/json");
  EXPECT_STREQ(StaticFiles::ContentType("noext"), "application/octet-stream");
  EXPECT_STREQ(StaticFiles::ContentType("dir.v2/noext"), "application/octet-stream");
  // A hash is a part of at least eight hex digits with a name before it and an extension after it.
  // "0123abc" has seven digits, "0123abcd.js" has no name in front, "main.js.0123abcd" has nothing
  // behind, and "g" is not a hex digit.
  struct Hash {
    const char* name;
    bool hashed;
  } hashes[] = {{"main.0123abcd.js", true}, {"a/app.deadbeef00.wasm", true}, {"main.0123abc.js", false},
                {"0123abcd.js", false},     {"main.js.0123abcd", false},     {"x.0123abcg.js", false}};
  for (const Hash& h : hashes) EXPECT_EQ(StaticFiles::HasHashedName(h.name), h.hashed) << h.name;
  // A coding must match as a whole word, whatever its case, so "x-br" does not offer br. "*"
  // stands for codings not named, and an empty header accepts none.
  struct Accept {
    const char* header;
    const char* coding;
    bool takes;
  } accepts[] = {{"gzip, br", "br", true},      {"gzip;q=1.0, br;q=0", "br", false}, {"BR", "br", true},
                 {"x-br", "br", false},         {"*;q=0.1", "gzip", true},           {"", "gzip", false},
                 {"gzip ; q=0.8", "gzip", true}};
  for (const Accept& a : accepts) EXPECT_EQ(StaticFiles::Accepts(a.header, a.coding), a.takes) << a.header;
  EXPECT_EQ(StaticFiles::HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  time_t t = 0;
  ASSERT_TRUE(StaticFiles::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", t));
  EXPECT_EQ(t, 784111777);
  // Only the form with the short day name and four-digit year is read; this older spelling of the
  // same moment is refused.
  EXPECT_FALSE(StaticFiles::ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT", t));
}

}  // namespace
