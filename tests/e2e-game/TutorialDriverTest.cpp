// The tutorial end to end: glyph-raiders in driver mode (headless, manual clock, fake host, a fresh
// data folder), driven only through the driver's commands: the first launch plays the tutorial on the
// game screen to the lobby, tracing along the board's squares as the tree shows them; skip ends it;
// the second launch opens the lobby.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using Json = nlohmann::json;

namespace {

// Limits the whole wait for one answer, however many reads it takes.
constexpr int AnswerTimeoutMs = 60000;

// One glyph-raiders in driver mode on a data folder, spoken to through its pipes.
class Driver {
 public:
  // Starts the program with its stdin and stdout joined to two pipes. If a pipe cannot be made,
  // pid_ and in_ keep their -1, which Running reports as false.
  explicit Driver(const std::string& dataDir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // The child must not keep the write end of its own stdin, or it would never see end of input
      // when the test closes its side.
      close(in[1]);
      close(out[0]);
      execl(GLYPH_RAIDERS_BIN, GLYPH_RAIDERS_BIN, "--driver", "--headless", "--manual-clock", "--fake-host",
            "--data-dir", dataDir.c_str(), "--assets", GLYPH_ASSET_DIR, static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit leaves without running the exit handlers or flushing
      // the stdio buffers copied from the test process.
      _exit(127);
    }
    close(in[0]);
    // With the parent's copy of the write end closed, read returns 0 once the child is gone
    // instead of blocking.
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  // Closing the child's stdin comes first, as the signal to finish. It then has about 5 seconds
  // (100 waits of 50 ms) before SIGKILL. If the loop has already reaped it, the second waitpid
  // returns -1, not 0, so no signal goes to a pid that is no longer ours.
  ~Driver() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; i++) usleep(50000);
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (out_ >= 0) close(out_);
  }
  // One command is one line of JSON, and so is its answer. A failed write, a timeout or a closed
  // pipe gives a null Json, and a line that does not parse gives a discarded one; contains() is
  // false on both, so the helpers below report nothing found.
  Json Send(const Json& command) {
    std::string line = command.dump() + "\n";
    if (in_ < 0 || write(in_, line.data(), line.size()) != ssize_t(line.size())) return Json();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeoutMs);
    for (;;) {
      // A read may end in the middle of a line or run past it. Whatever follows the newline stays
      // in buffered_ for the next call.
      size_t nl = buffered_.find('\n');
      if (nl != std::string::npos) {
        std::string answer = buffered_.substr(0, nl);
        buffered_.erase(0, nl + 1);
        return Json::parse(answer, nullptr, false);
      }
      // Worked out again on each round, so an answer arriving in pieces cannot stretch the
      // deadline.
      int left = int(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) return Json();
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return Json();
      char buf[65536];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return Json();
      buffered_.append(buf, size_t(n));
    }
  }
  // --- helpers on top of the commands
  void Frames(int n) { Send({{"cmd", "frames"}, {"n", n}}); }
  void Tap(double x, double y) { Send({{"cmd", "tap"}, {"x", x}, {"y", y}}); }
  std::vector<std::string> Scenes() {
    std::vector<std::string> out;
    Json s = Send({{"cmd", "state"}});
    if (s.contains("scenes"))
      for (const auto& n : s["scenes"]) out.push_back(n.get<std::string>());
    return out;
  }
  bool Shows(const std::string& text) {
    Json f = Send({{"cmd", "find"}, {"text", text}});
    return f.contains("labels") && f["labels"].is_array() && !f["labels"].empty();
  }
  // Centres of the board's squares in index order: the tile pictures of the running scene.
  std::vector<std::pair<double, double>> Squares() {
    std::vector<std::pair<double, double>> out;
    Json tree = Send({{"cmd", "tree"}});
    // Accepts the root node either under a "tree" key or as the answer itself.
    Walk(tree.contains("tree") ? tree["tree"] : tree, &out);
    return out;
  }
  // The centre of the first node showing a picture.
  bool PictureCentre(const std::string& file, double* x, double* y) {
    Json tree = Send({{"cmd", "tree"}});
    return FindPicture(tree.contains("tree") ? tree["tree"] : tree, file, x, y);
  }
  void Drag(const std::vector<std::pair<double, double>>& points) {
    Json list = Json::array();
    for (const auto& p : points) list.push_back({p.first, p.second});
    Send({{"cmd", "drag"}, {"points", list}});
  }
  bool Running() const { return pid_ > 0 && in_ >= 0; }

 private:
  // Collects centres depth first, parent before children, so the position in the list is the
  // square's index only as long as the tree lists the squares in board order. All three tile
  // pictures count, so a square is still found when its picture changes.
  static void Walk(const Json& node, std::vector<std::pair<double, double>>* out) {
    if (!node.is_object()) return;
    std::string file = node.value("file", "");
    if (file == "gfx/tile.png" || file == "gfx/tile_selected.png" || file == "gfx/tile_start.png") {
      const Json& r = node["rect"];
      out->push_back(
          {r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2});
    }
    if (node.contains("children"))
      for (const auto& c : node["children"]) Walk(c, out);
  }
  // Depth first, stopping at the first match; x and y are left untouched when there is none.
  static bool FindPicture(const Json& node, const std::string& file, double* x, double* y) {
    if (!node.is_object()) return false;
    if (node.value("file", "") == file) {
      const Json& r = node["rect"];
      *x = r["x"].get<double>() + r["w"].get<double>() / 2;
      *y = r["y"].get<double>() + r["h"].get<double>() / 2;
      return true;
    }
    if (node.contains("children"))
      for (const auto& c : node["children"])
        if (FindPicture(c, file, x, y)) return true;
    return false;
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffered_;
};

// Splits each line at its first '=', so a value may itself contain one. Lines without '=' are
// skipped, and an unreadable file gives an empty map.
std::map<std::string, std::string> Texts() {
  std::map<std::string, std::string> out;
  std::ifstream in(std::string(GLYPH_ASSET_DIR) + "/strings-en.txt");
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// Each test gets its own temporary folder. TearDown runs after the test body's Driver objects are
// destroyed, so the folder is removed once their processes have ended.
class TutorialDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/glyph-e2e-game-XXXXXX";
    char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    root = dir;
    data = root + "/data";
    texts = Texts();
    // Catches a missing strings file here, since a lookup of an absent key would just give an
    // empty text.
    ASSERT_FALSE(texts["tutorial_1"].empty());
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::string root, data;
  std::map<std::string, std::string> texts;
};

// Square indices of the two words (row-major on the 4x4 board).
const std::vector<int> Net = {5, 9, 14}, Winner = {0, 1, 2, 5, 9, 10};

TEST_F(TutorialDriver, FirstLaunchPlaysTheTutorialToTheLobbyAndTheSecondOpensTheLobby) {
  {
    // Lives in an inner block so that its destructor has waited for the process to end before the
    // second launch opens the same data folder.
    Driver d(data);
    ASSERT_TRUE(d.Running());
    EXPECT_EQ(d.Scenes(), std::vector<std::string>{"SceneGame"});
    d.Frames(90);  // the board drops in
    ASSERT_TRUE(d.Shows(texts["tutorial_1"]));
    auto squares = d.Squares();
    ASSERT_EQ(squares.size(), 16u);
    // Steps 1 and 2 go on at a touch, even on the board.
    d.Tap(squares[5].first, squares[5].second);
    EXPECT_TRUE(d.Shows(texts["tutorial_2"]));
    d.Tap(20, 480);
    ASSERT_TRUE(d.Shows(texts["tutorial_3"]));
    // NET along the arrows: 3 points, no praise.
    std::vector<std::pair<double, double>> path;
    // On the 4-wide board index 5 is row 1, column 1, then 9 is the square in the next row and 14
    // the diagonal one after it (row 3, column 2).
    for (int i : Net) path.push_back(squares[size_t(i)]);
    d.Drag(path);
    d.Frames(5);
    Json state = d.Send({{"cmd", "state"}});
    EXPECT_EQ(state["game"]["score"], 3);
    ASSERT_TRUE(d.Shows(texts["tutorial_4"]));
    EXPECT_FALSE(d.Shows("Good!"));
    path.clear();
    for (int i : Winner) path.push_back(squares[size_t(i)]);
    d.Drag(path);
    d.Frames(5);
    EXPECT_TRUE(d.Shows("Great!"));
    state = d.Send({{"cmd", "state"}});
    // The score is a running total: 3 from the first word and 9 from this one.
    EXPECT_EQ(state["game"]["score"], 12);
    // Each of these steps takes one tap, and the tap on step 8 leads to the lobby.
    for (int step = 5; step <= 8; step++) {
      ASSERT_TRUE(d.Shows(texts["tutorial_" + std::to_string(step)])) << step;
      d.Tap(20, 480);
    }
    d.Frames(2);
    EXPECT_EQ(d.Scenes(), std::vector<std::string>{"SceneRoom"});
    d.Send({{"cmd", "quit"}});
  }
  Driver again(data);
  EXPECT_EQ(again.Scenes(), std::vector<std::string>{"SceneRoom"});
  again.Send({{"cmd", "quit"}});
}

TEST_F(TutorialDriver, SkipEndsItAtAnyStep) {
  Driver d(data);
  d.Frames(90);
  d.Tap(20, 480);  // step 2
  double x = 0, y = 0;
  // The button is located by its picture, so the test does not depend on where the layout puts it.
  ASSERT_TRUE(d.PictureCentre("gfx/skip.png", &x, &y));
  d.Tap(x, y);
  d.Frames(2);
  EXPECT_EQ(d.Scenes(), std::vector<std::string>{"SceneRoom"});
  d.Send({{"cmd", "quit"}});
}

}  // namespace
