// The web client against a loopback HTTP server run by the test: outcomes by status and body size,
// schemes other than http(s), delivery on the main thread only when the hand-over queue is drained,
// and shutdown dropping unfinished requests.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/NotificationCenter.h"
#include "engine/net/HttpClient.h"

namespace eng {
namespace {

// Answers each connection by the request path: /ok, /caret, /missing (404), /big (over the limit),
// /limit (exactly the limit), /drop (closes without answering), /slow (answers after 300 ms).
class LoopbackServer {
 public:
  // Port 0 asks the kernel for any free port, and getsockname reads the chosen one back for Url().
  // If bind or listen fails, port_ stays 0 and no thread starts, which is why each test checks
  // port() first. Listening begins before the thread does, so a client that connects early waits
  // in the backlog.
  LoopbackServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd_, 16) != 0) return;
    socklen_t len = sizeof(addr);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The shutdown wakes a thread blocked in accept, whose negative result ends Serve(). The thread
  // is not joinable when the constructor returned early.
  ~LoopbackServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }

 private:
  // Serves one connection at a time, so a request that sleeps here holds up those behind it in the
  // backlog.
  void Serve() {
    while (!stop_) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[4096];
      // The request may arrive in pieces, so reading goes on until the blank line that ends the
      // headers. A GET has no body to read after it.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof(buf));
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      // For "GET /ok HTTP/1.1" the path starts at index 4, after "GET ", and the next space is at
      // 7, so 3 characters are taken: "/ok".
      std::string path = request.substr(4, request.find(' ', 4) - 4);
      if (path == "/drop") {
        close(c);
        continue;
      }
      if (path == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::string status = "200 OK", body;
      if (path == "/ok" || path == "/slow")
        body = "hello";
      else if (path == "/caret")
        body = "a^b^c";
      else if (path == "/big")
        body.assign(HttpClient::MaxBodyBytes + 1, 'x');
      else if (path == "/limit")
        body.assign(HttpClient::MaxBodyBytes, 'y');
      else
        status = "404 Not Found", body = "nothing here";
      std::string head =
          "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
      std::string all = head + body;
      size_t sent = 0;
      // A body of MaxBodyBytes may not fit the socket buffer in one call, so the rest is sent from
      // where the last call stopped. MSG_NOSIGNAL turns a client that hangs up early into an error
      // return instead of a SIGPIPE that would end the test program.
      while (sent < all.size()) {
        ssize_t n = send(c, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  // Written by the test's thread and read by the server's, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Drains the hand-over queue on this (the main) thread until `done` holds or 15 s pass.
template <class Done>
bool PumpUntil(Done done) {
  // The condition is tested before the deadline, so one that already holds returns true without
  // draining anything.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MainThreadQueue::drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class HttpClientTest : public ::testing::Test {
 protected:
  // Runs while the server member still exists. The client stops first, so that clear() can then
  // drop whatever it had handed over; those callbacks refer to locals of a test body that has
  // already returned.
  void TearDown() override {
    HttpClient::Shutdown();
    MainThreadQueue::clear();
  }
  LoopbackServer server;
};

TEST_F(HttpClientTest, OutcomesByStatusAndBodySizeArriveInOrderOnTheMainThread) {
  ASSERT_NE(server.port(), 0);
  struct Case {
    const char* path;
    bool succeeded;
    long status;
    size_t bodySize;
    const char* body;  // checked when not null
  };
  // The limit is inclusive: MaxBodyBytes succeeds, while one byte more fails with an empty body
  // but keeps the status 200 that was received. A dropped connection has no status, so it reports
  // 0.
  const Case cases[] = {
      {"/ok", true, 200, 5, "hello"},  {"/caret", true, 200, 5, "a^b^c"},
      {"/missing", false, 404, 0, ""}, {"/limit", true, 200, HttpClient::MaxBodyBytes, nullptr},
      {"/big", false, 200, 0, ""},     {"/drop", false, 0, 0, ""},
  };
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<HttpResponse> answers;
  bool offMainThread = false;
  for (const Case& c : cases) {
    HttpClient::Get(server.Url(c.path), std::string("tag") + c.path, [&](const HttpResponse& r) {
      if (std::this_thread::get_id() != mainThread) offMainThread = true;
      answers.push_back(r);
    });
  }
  // A request counts as pending until its callback has run, so all six are counted here even if
  // the server has already answered some.
  EXPECT_EQ(HttpClient::Pending(), std::size(cases));
  // An assertion rather than an expectation, because the loop below indexes answers by case.
  ASSERT_TRUE(PumpUntil([&] { return answers.size() == std::size(cases); }));
  EXPECT_FALSE(offMainThread);
  EXPECT_EQ(HttpClient::Pending(), 0u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const HttpResponse& r = answers[i];
    EXPECT_EQ(r.tag, std::string("tag") + c.path) << "answers arrive in request order";
    EXPECT_EQ(r.succeeded, c.succeeded) << c.path << " " << r.error;
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.body.size(), c.bodySize) << c.path;
    if (c.body) {
      EXPECT_EQ(r.body, c.body) << c.path;
    }
    if (!c.succeeded) {
      EXPECT_FALSE(r.error.empty()) << c.path;
    }
  }
}

TEST_F(HttpClientTest, CallbacksWaitForTheMainLoopAndOnlyWebSchemesAreFetched) {
  ASSERT_NE(server.port(), 0);
  int calls = 0;
  HttpResponse last;
  HttpClient::Get(server.Url("/ok"), "t", [&](const HttpResponse& r) { ++calls, last = r; });
  // The answer is back well before this, but nothing runs until the queue is drained.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits for the hand-over without draining, so the callback is queued but cannot have run when
  // calls is checked.
  while (MainThreadQueue::pending() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(calls, 0);
  MainThreadQueue::drain();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(last.succeeded);

  // A refused scheme still answers exactly once through the queue, as a failure with status 0, so
  // callers need no separate path for it.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    calls = 0;
    HttpClient::Get(url, "s", [&](const HttpResponse& r) { ++calls, last = r; });
    ASSERT_TRUE(PumpUntil([&] { return calls == 1; })) << url;
    EXPECT_FALSE(last.succeeded) << url;
    EXPECT_EQ(last.status, 0) << url;
    EXPECT_TRUE(last.body.empty()) << url;
  }
}

TEST_F(HttpClientTest, ShutdownDropsUnfinishedRequestsAndTheClientStartsAgain) {
  ASSERT_NE(server.port(), 0);
  int dropped = 0;
  // The server sleeps 300 ms on this path, so Shutdown() finds the first request unanswered and
  // the second unfinished too.
  HttpClient::Get(server.Url("/slow"), "slow", [&](const HttpResponse&) { ++dropped; });
  HttpClient::Get(server.Url("/ok"), "queued", [&](const HttpResponse&) { ++dropped; });
  HttpClient::Shutdown();
  // 50 rounds of 10 ms make at least 500 ms, longer than the 300 ms of /slow, so a late answer
  // would show up as a callback.
  for (int i = 0; i < 50; ++i) {
    MainThreadQueue::drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(HttpClient::Pending(), 0u);

  bool ok = false;
  // The server may still be busy with /slow, in which case this connection waits its turn, well
  // within the 15 s of PumpUntil.
  HttpClient::Get(server.Url("/ok"), "again", [&](const HttpResponse& r) { ok = r.succeeded; });
  ASSERT_TRUE(PumpUntil([&] { return ok; }));
}

}  // namespace
}  // namespace eng
