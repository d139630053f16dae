// glyph-raiders in driver mode as a child process: one JSON command out, one JSON answer back.
// Each test starts its own program with a fresh data folder (headless, manual clock unless asked
// otherwise; the online tests run on the real clock and keep the program's log in a file).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace e2e {

using Json = nlohmann::ordered_json;

struct DriverOptions {
  std::vector<std::string> args;  // after the driver's own
  bool headless = true;
  bool manualClock = true;
  bool keepLog = false;  // the program's standard error goes to LogPath() instead of the test's
};

class DriverProcess {
 public:
  // Starts glyph-raiders --driver [--headless] [--manual-clock] --data-dir <fresh folder>/data plus extra
  // args. Without the manual clock (online tests against a real server) frames run in real time.
  explicit DriverProcess(const std::vector<std::string>& extraArgs = {}, bool headless = true, bool manualClock = true);
  explicit DriverProcess(const DriverOptions& options);
  ~DriverProcess();  // closes its input and waits; kills it if it does not end

  bool Running() const { return pid_ > 0; }
  // Sends a line as it is and returns the answer line ("" on time-out or end of output).
  std::string SendRaw(const std::string& line);
  // Sends a command and parses the answer (a discarded value when it is not JSON).
  Json Send(const Json& command);
  // Waits for the program to end; its exit status, or -1 after the time-out.
  int WaitExit(int timeoutSeconds = 30);
  const std::string& DataDir() const { return dataDir_; }
  std::string LogPath() const { return dataDir_ + "/stderr.log"; }
  std::string Log() const;  // what the program wrote to LogPath() so far

  static constexpr int AnswerTimeoutSeconds = 60;

 private:
  int pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffered_;
  std::string dataDir_;
  int exitStatus_ = -1;
};

// --- the tree
// Calls fn for each node of a tree answer, depth first.
template <class Fn>
void ForEachNode(const Json& node, Fn&& fn) {
  fn(node);
  if (node.contains("children")) {
    for (const Json& child : node["children"]) ForEachNode(child, fn);
  }
}

// The centre of the first visible node showing a picture in a tree answer; false when there is none.
bool VisiblePicture(const Json& treeAnswer, const std::string& file, double* x, double* y);

}  // namespace e2e
