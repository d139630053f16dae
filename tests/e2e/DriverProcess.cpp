/*
 * Runs the game as a child process and talks to it in lines of JSON: a command goes into its
 * standard input and one answer line comes back from its standard output. The constructor makes a
 * temporary folder, sets up the two pipes and spawns the program. Send and SendRaw then exchange
 * one command at a time, with bytes read beyond an answer kept for the next call. WaitExit
 * collects the exit status, and the destructor ends whatever still runs before it removes the
 * folder.
 */
#include "DriverProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

DriverProcess::DriverProcess(const std::vector<std::string>& extraArgs, bool headless, bool manualClock)
    : DriverProcess(DriverOptions{extraArgs, headless, manualClock}) {}

std::string DriverProcess::Log() const {
  std::ifstream in(LogPath());
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

DriverProcess::DriverProcess(const DriverOptions& options) {
  char pattern[] = "/tmp/glyph-e2e-XXXXXX";
  if (const char* made = mkdtemp(pattern)) dataDir_ = made;
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0) return;
  if (pipe(fromChild) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  std::vector<std::string> args = {GLYPH_RAIDERS_BIN, "--driver", "--data-dir", dataDir_ + "/data"};
  if (options.manualClock) args.push_back("--manual-clock");
  if (options.headless) args.push_back("--headless");
  // The caller's arguments come last, after the defaults, so an option can be given again, as the
  // second launch in CoreLaunchTest does with --data-dir.
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  posix_spawn_file_actions_addclose(&actions, toChild[1]);
  posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  // Without keepLog the child shares the test's standard error. Truncating starts the log empty.
  if (options.keepLog)
    posix_spawn_file_actions_addopen(&actions, 2, LogPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The child gets its three standard streams and nothing else: no other program's pipe ends (which
  // would keep that program's input open after its own driver closed it) and no socket of the test's
  // own (a server listening in the test would live on in the child and keep its port).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here: while the test held the write end of the answer pipe, a
  // read would never see end of file after the child died.
  close(toChild[0]);
  close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
  // Holds for the whole test process. A write to a dead child then returns -1, and SendRaw gives
  // an empty string.
  signal(SIGPIPE, SIG_IGN);  // a program that died must fail the test, not kill it
}

// Closing the input first tells the child that no more commands come; it then has 30 s to leave
// before it is killed. The output pipe stays open until then, so last words do not hit a broken
// pipe. The folder goes last, when the child can no longer write to it.
DriverProcess::~DriverProcess() {
  if (in_ >= 0) close(in_);
  in_ = -1;
  if (pid_ > 0 && WaitExit(30) == -1 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (!dataDir_.empty()) {
    std::string cmd = "rm -rf '" + dataDir_ + "'";
    if (std::system(cmd.c_str()) != 0) {
      // Left behind in /tmp; nothing else depends on it.
    }
  }
}

std::string DriverProcess::SendRaw(const std::string& line) {
  if (in_ < 0 || out_ < 0) return "";
  std::string data = line + "\n";
  size_t sent = 0;
  // A pipe may take just part of a long line, so the rest is sent in further rounds.
  while (sent < data.size()) {
    ssize_t n = write(in_, data.data() + sent, data.size() - sent);
    if (n <= 0) return "";
    sent += static_cast<size_t>(n);
  }
  // One deadline covers the whole answer; pieces that trickle in do not extend it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(AnswerTimeoutSeconds);
  for (;;) {
    size_t nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string answer = buffered_.substr(0, nl);
      // Only the answer and its newline are removed; what follows is the start of the next answer.
      buffered_.erase(0, nl + 1);
      return answer;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char buf[65536];
    ssize_t n = read(out_, buf, sizeof(buf));
    if (n <= 0) return "";
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

// With exceptions turned off, an empty or broken answer parses to a discarded value.
Json DriverProcess::Send(const Json& command) { return Json::parse(SendRaw(command.dump()), nullptr, false); }

// Once the child is collected, later calls return the stored status, so a test and the destructor
// can both call this. Death by a signal gives 128 plus its number, 137 for SIGKILL. On timeout it
// returns -1 and leaves the child running.
int DriverProcess::WaitExit(int timeoutSeconds) {
  if (pid_ <= 0) return exitStatus_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitStatus_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// Takes a whole tree answer or a bare tree. The walk does not stop at a hit, so found makes the
// first visible match win. Without a match x and y keep their old values.
bool VisiblePicture(const Json& treeAnswer, const std::string& file, double* x, double* y) {
  bool found = false;
  ForEachNode(treeAnswer.contains("tree") ? treeAnswer["tree"] : treeAnswer, [&](const Json& n) {
    if (found || !n.is_object() || n.value("file", "") != file || !n.value("visible", false)) return;
    const Json& r = n["rect"];
    *x = r["x"].get<double>() + r["w"].get<double>() / 2;
    *y = r["y"].get<double>() + r["h"].get<double>() / 2;
    found = true;
  });
  return found;
}

}  // namespace e2e
