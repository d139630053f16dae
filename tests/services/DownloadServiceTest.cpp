// The desktop host's download service: where a local path may write (inside the data folder once ".."
// and links are resolved), and what a download leaves behind against a small loopback web server: the
// body in place on success; on a missing file, a body over the cap, a server that never answers or a
// path outside the folder, a failure with the old file untouched and no partial file; a full queue
// refusing at once. Every answer arrives through the main-thread hand-over.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/NotificationCenter.h"
#include "hosts/services/DownloadService.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/download-test-XXXXXX";
    path = fs::canonical(mkdtemp(tmpl));
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// A loopback HTTP/1.0 server: "/slow" is accepted and never answered, a path in `files` is served,
// everything else is 404. Counts the requests it read.
class TinyServer {
 public:
  explicit TinyServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd_, 16), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TinyServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    for (int c : held_) ::close(c);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, size_t(n));
      }
      ++requests_;
      std::string path = request.substr(4, request.find(' ', 4) - 4);
      if (path == "/slow") {
        held_.push_back(c);  // never answered
        continue;
      }
      auto it = files_.find(path);
      std::string reply =
          it == files_.end()
              ? "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"
              : "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) + "\r\n\r\n" + it->second;
      for (size_t done = 0; done < reply.size();) {
        ssize_t n = ::write(c, reply.data() + done, reply.size() - done);
        if (n <= 0) break;
        done += size_t(n);
      }
      ::close(c);
    }
  }
  std::map<std::string, std::string> files_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::vector<int> held_;
  std::thread thread_;
};

struct Outcome {
  std::string url, path;
  bool ok = false;
  std::string why;
};

class DownloadServiceTest : public ::testing::Test {
 protected:
  void Start(MyDownloadSettings settings = {}) {
    settings.dataDir = data.path.string();
    std::string error;
    ASSERT_TRUE(service.Start(
        settings,
        [this](const std::string& url, const std::string& path, bool ok, const std::string& why) {
          answers.push_back({url, path, ok, why});
        },
        &error))
        << error;
  }
  // Drains the main-thread hand-over until n answers have come (a generous bound, not a timing).
  void WaitFor(size_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answers.size() < n && std::chrono::steady_clock::now() < until) {
      eng::MainThreadQueue::drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(answers.size(), n);
  }
  std::vector<std::string> PartFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(data.path))
      if (e.path().filename().string().find(".part-") != std::string::npos) out.push_back(e.path().string());
    return out;
  }
  void TearDown() override {
    service.Stop();
    eng::MainThreadQueue::clear();
  }

  TempDir data, outside;
  DownloadService service;
  std::vector<Outcome> answers;
};

TEST_F(DownloadServiceTest, ALocalPathIsConfinedToTheDataFolderAfterLinksAndDotDot) {
  fs::create_directories(data.path / "sub");
  fs::create_directory_symlink(outside.path, data.path / "out");
  fs::create_directory_symlink(data.path / "sub", data.path / "in");
  Write(outside.path / "secret", "x");
  fs::create_symlink(outside.path / "secret", data.path / "leak");
  Write(data.path / "sub" / "real", "x");
  fs::create_symlink(data.path / "sub" / "real", data.path / "alias");
  fs::create_symlink(outside.path / "nothing", data.path / "dangling");
  const std::string root = data.path.string();
  struct Case {
    std::string local;
    std::string resolved;  // "" : refused
  };
  const Case cases[] = {
      {"a.txt", root + "/a.txt"},
      {"new/deeper/a.txt", root + "/new/deeper/a.txt"},
      {root + "/sub/a.txt", root + "/sub/a.txt"},
      {"sub/../a.txt", root + "/a.txt"},
      {"in/a.txt", root + "/sub/a.txt"},
      {"alias", root + "/sub/real"},
      {"dangling", root + "/dangling"},  // a link to nothing is replaced, never followed
      {"../a.txt", ""},
      {"sub/../../a.txt", ""},
      {"new/../../a.txt", ""},
      {outside.path.string() + "/a.txt", ""},
      {"out/a.txt", ""},
      {"leak", ""},
      {"", ""},
      {".", ""},
      {"sub/..", ""},
      {"sub", ""},
  };
  for (const Case& c : cases) {
    std::string resolved, why;
    bool ok = DownloadService::ConfinedPath(root, c.local, &resolved, &why);
    EXPECT_EQ(ok, !c.resolved.empty()) << c.local << ": " << why;
    if (ok) {
      EXPECT_EQ(resolved, c.resolved) << c.local;
    } else {
      EXPECT_FALSE(why.empty()) << c.local;
    }
  }
}

TEST_F(DownloadServiceTest, OnlyAWholeDownloadReplacesTheFile) {
  const std::string big(2000, 'b');
  TinyServer server({{"/content/words.txt", "new words"}, {"/content/big.bin", big}, {"/content/empty", ""}});
  MyDownloadSettings settings;
  settings.maxBytes = 1000;
  Start(settings);
  fs::create_directory_symlink(outside.path, data.path / "out");
  struct Case {
    std::string what, url, local;
    bool ok;
    std::string after;  // the file's content afterwards
  };
  const Case cases[] = {
      {"a file of the store", server.Url("/content/words.txt"), "words.txt", true, "new words"},
      {"into a folder not there yet", server.Url("/content/words.txt"), "cache/deep/words.txt", true, "new words"},
      {"an empty file", server.Url("/content/empty"), "empty.txt", true, ""},
      {"a missing file", server.Url("/content/none.txt"), "kept.txt", false, "old"},
      {"over the size cap", server.Url("/content/big.bin"), "kept2.txt", false, "old"},
      {"not a web address", "file:///etc/passwd", "kept3.txt", false, "old"},
  };
  for (const Case& c : cases) {
    fs::create_directories((data.path / c.local).parent_path());
    if (c.local != "empty.txt") Write(data.path / c.local, "old");
    const size_t before = answers.size();
    service.Fetch(c.url, c.local);
    WaitFor(before + 1);
    const Outcome& a = answers.back();
    EXPECT_EQ(a.ok, c.ok) << c.what << ": " << a.why;
    EXPECT_EQ(a.url, c.url) << c.what;
    EXPECT_EQ(a.path, c.local) << c.what;
    EXPECT_EQ(Slurp(data.path / c.local), c.after) << c.what;
  }
  // A path that leaves the folder is refused before any request, and nothing is written there.
  const int requests = server.Requests();
  for (const std::string& local :
       {std::string("../escape.txt"), std::string("out/escape.txt"), (outside.path / "escape.txt").string()}) {
    const size_t before = answers.size();
    service.Fetch(server.Url("/content/words.txt"), local);
    WaitFor(before + 1);
    EXPECT_FALSE(answers.back().ok) << local;
    EXPECT_NE(answers.back().why.find("not inside the data folder"), std::string::npos) << answers.back().why;
  }
  EXPECT_EQ(server.Requests(), requests);
  EXPECT_FALSE(fs::exists(outside.path / "escape.txt"));
  EXPECT_FALSE(fs::exists(data.path.parent_path() / "escape.txt"));
  EXPECT_TRUE(PartFiles().empty());
}

TEST_F(DownloadServiceTest, AServerThatNeverAnswersTimesOutAndAFullQueueRefusesAtOnce) {
  TinyServer server({});
  MyDownloadSettings settings;
  settings.totalSeconds = 1;
  settings.maxQueued = 1;
  Start(settings);
  Write(data.path / "slow.txt", "old");
  service.Fetch(server.Url("/slow"), "slow.txt");  // running
  // Wait until the worker has taken it, so the next one is the one waiting.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.Requests() < 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  service.Fetch(server.Url("/slow"), "slow2.txt");  // waiting
  service.Fetch(server.Url("/slow"), "slow3.txt");  // refused
  WaitFor(1);
  EXPECT_EQ(answers[0].path, "slow3.txt");
  EXPECT_NE(answers[0].why.find("waiting"), std::string::npos) << answers[0].why;
  WaitFor(3);
  for (const Outcome& a : answers) EXPECT_FALSE(a.ok) << a.path;
  EXPECT_NE(answers[1].why.find("imed out"), std::string::npos) << answers[1].why;
  EXPECT_EQ(Slurp(data.path / "slow.txt"), "old");
  EXPECT_FALSE(fs::exists(data.path / "slow2.txt"));
  EXPECT_TRUE(PartFiles().empty());
}

TEST_F(DownloadServiceTest, StoppingAbandonsARunningDownloadWithoutAnAnswerOrALeftover) {
  TinyServer server({});
  Start();
  service.Fetch(server.Url("/slow"), "slow.txt");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.Requests() < 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  service.Stop();  // with the default minute of time-out: only the abandon ends it
  eng::MainThreadQueue::drain();
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(PartFiles().empty());
  // Stopped, it answers every request at once with a failure.
  service.Fetch(server.Url("/slow"), "x.txt");
  WaitFor(1);
  EXPECT_FALSE(answers[0].ok);
}

}  // namespace
