// glyph-raiders from its launch to its first frame. The program draws its first frame, and waits for the
// GL to finish it, before it reads a command, so the time to the answer of the first command is the
// start; the exit is not counted. The start with the embedded server and the one with an external
// server run interleaved.
#include "bench/Interleaved.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/e2e-online/OnlineHarness.h"

namespace {

// The data folder every start uses, made once and removed when the program ends.
struct MySeededFolder {
  std::string root, data;
  MySeededFolder() {
    char pattern[] = "/tmp/glyph-start-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root = pattern;
    if (online::SeedDataFolder(root + "/data")) data = root + "/data";
  }
  ~MySeededFolder() {
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
};

std::string Seeded() {
  static MySeededFolder folder;
  return folder.data;
}

void Start(benchmark::State& state, std::vector<std::string> args) {
  setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  args.insert(args.end(), {"--data-dir", Seeded(), "--assets", GLYPH_ASSET_DIR});
  for (auto _ : state) {
    e2e::DriverOptions o;
    o.manualClock = false;
    o.keepLog = true;
    o.args = args;
    auto t0 = std::chrono::steady_clock::now();
    e2e::DriverProcess p(o);
    std::string answer = p.SendRaw(R"({"cmd":"frames","n":0})");
    auto t1 = std::chrono::steady_clock::now();
    if (answer.find("\"ok\":true") == std::string::npos) state.SkipWithError("no first frame");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    p.SendRaw(R"({"cmd":"quit"})");
    p.WaitExit(30);
  }
}

const bool Declared = [] {
  interleaved::Compare(
      "Start",
      {{"external-server",
        [](benchmark::State& s) {
          Start(s, {"--server", "ws://127.0.0.1:9/"});
        }},
       {"embedded-server", [](benchmark::State& s) { Start(s, {}); }}},
      [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3); });
  return true;
}();

}  // namespace

int main(int argc, char** argv) { return interleaved::Main(argc, argv); }
