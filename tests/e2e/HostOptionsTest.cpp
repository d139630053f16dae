// The host's command line through the real program: window size, the data folder it creates, the
// windowed path (SDL's offscreen video driver stands in for a display), and refused arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "DriverProcess.h"

namespace e2e {
namespace {

// stat fails on a missing path, and the short circuit then keeps the unset st from being read, so
// a missing path and an ordinary file both give false.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(HostOptions, SizeSetsTheScreenAndTheDataFolderIsCreated) {
  DriverProcess p({"--size", "270x480"});
  ASSERT_TRUE(p.Running());
  Json tree = p.Send({{"cmd", "tree"}});
  ASSERT_EQ(tree.value("ok", false), true) << tree.dump();
  // The root node spans the screen, so its rect must repeat the two numbers given to --size.
  EXPECT_EQ(tree["tree"]["rect"]["w"], 270.0);
  EXPECT_EQ(tree["tree"]["rect"]["h"], 480.0);
  Json shot = p.Send({{"cmd", "screenshot"}, {"path", p.DataDir() + "/small.png"}});
  EXPECT_EQ(shot.value("width", 0), 270);
  EXPECT_EQ(shot.value("height", 0), 480);
  // DataDir() is the fresh folder around the store; the program is handed its "data" child, which
  // it has to create itself.
  EXPECT_TRUE(IsDirectory(p.DataDir() + "/data"));
  p.Send({{"cmd", "quit"}});
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST(HostOptions, WindowedDriverModeDrawsThroughSdl) {
  // The child takes its environment when the constructor starts it, so the variable is set just
  // before and dropped right after, leaving later tests' programs without it.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  DriverProcess p({"--demo"}, /*headless=*/false);
  unsetenv("SDL_VIDEODRIVER");
  ASSERT_TRUE(p.Running());
  Json a = p.Send({{"cmd", "frames"}, {"n", 5}});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  Json found = p.Send({{"cmd", "find"}, {"text", "GLYPH RAIDERS"}});
  EXPECT_EQ(found["labels"].size(), 1u) << found.dump();
  p.Send({{"cmd", "quit"}});
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST(HostOptions, WithoutGeneratedAssetsTheDemoFallsBackToFlatTilesAndSystemFonts) {
  DriverProcess p({"--demo", "--assets", "/nonexistent-assets"});
  ASSERT_TRUE(p.Running());
  p.Send({{"cmd", "frames"}, {"n", 90}});
  Json found = p.Send({{"cmd", "find"}, {"text", "GLYPH RAIDERS"}});
  ASSERT_EQ(found["labels"].size(), 1u) << found.dump();
  EXPECT_EQ(found["labels"][0]["kind"], "TtfLabel");
  EXPECT_GT(found["labels"][0]["rect"]["w"].get<double>(), 100);
  size_t flatTiles = 0;
  // A flat tile is counted as a colour layer with exactly one child; a 4x4 board gives 16.
  ForEachNode(p.Send({{"cmd", "tree"}})["tree"], [&](const Json& n) {
    if (n["kind"] == "LayerColor" && n["children"].size() == 1) ++flatTiles;
  });
  EXPECT_EQ(flatTiles, 16u);
  p.Send({{"cmd", "quit"}});
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST(HostOptions, BadArgumentsStopTheProgramWithUsage) {
  // Each entry is a whole argument list: a refused size, one number, three numbers, a flag without
  // its value, an unknown flag and a stray word.
  const std::vector<std::vector<std::string>> cases = {{"--size", "10x10"}, {"--size", "540"},  {"--size", "540x960x2"},
                                                       {"--size"},          {"--no-such-flag"}, {"stray"}};
  for (const auto& args : cases) {
    DriverProcess p(args);
    // WaitExit gives -1 on time-out, so a program that accepted the arguments and sat waiting for
    // commands fails here too.
    EXPECT_EQ(p.WaitExit(), 2) << args[0] << (args.size() > 1 ? " " + args[1] : "");
  }
}

}  // namespace
}  // namespace e2e
