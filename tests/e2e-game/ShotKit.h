// What the screenshot programs share: a headless GL window of the asked size on the GL renderer, a
// manual clock, the generated assets, frames run at 60 per second, and named PNG files written from
// the frame on display.
//   PROGRAM WIDTH HEIGHT OUT_DIR ASSET_DIR
#pragma once

#include <string>

namespace eng {
class GlRenderer;
class HeadlessGl;
}  // namespace eng

class ShotKit {
 public:
  // Reads the arguments and opens the window; false (said on stderr) when it cannot.
  [[nodiscard]] bool Open(const char* program, int argc, char** argv);
  // Frees the renderer and prints the count; the program's exit status.
  int Close();
  static void Frames(int n);
  // Writes OUT_DIR/name.png from the frame on display.
  void Shot(const std::string& name);
  // Counts a shot that could not be taken for the reason given.
  void Fail(const std::string& name, const std::string& reason);
  // The RGBA pixel at (x, y) of the frame on display, y from the top; false when it cannot be read.
  bool Pixel(int x, int y, unsigned char rgba[4]);

  int width = 0, height = 0;
  int written = 0, failed = 0;

 private:
  std::string program_, outDir_;
  eng::HeadlessGl* gl_ = nullptr;
  eng::GlRenderer* renderer_ = nullptr;
};
