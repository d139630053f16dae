/*
 * Gives the screenshot programs an offscreen GL context with the engine drawing into it, and turns
 * rendered frames into PNG files. Open has to succeed first, since it creates the renderer that
 * Shot and Pixel read back from. Between shots the caller advances the engine with Frames. A shot
 * that fails is reported and counted but does not stop the run, and Close turns that count into
 * the exit status.
 */
#include "tests/e2e-game/ShotKit.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/Engine.h"
#include "engine/gl/GlRenderer.h"
#include "engine/gl/HeadlessGl.h"
#include "hosts/desktop/Png.h"
#include "tests/core/CoreStage.h"

bool ShotKit::Open(const char* program, int argc, char** argv) {
  program_ = program;
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT OUT_DIR ASSET_DIR\n", program);
    return false;
  }
  width = std::atoi(argv[1]);
  height = std::atoi(argv[2]);
  outDir_ = argv[3];
  gl_ = new eng::HeadlessGl();
  if (width <= 0 || height <= 0 || !gl_->Open(width, height)) {
    std::fprintf(stderr, "%s: no headless GL context of %dx%d\n", program, width, height);
    return false;
  }
  eng::KeepGlDriverLoaded();
  renderer_ = new eng::GlRenderer();
  if (!renderer_->Init()) return false;
  eng::Director* d = eng::Director::getInstance();
  d->setRenderer(renderer_);
  d->setWindowSize(width, height);
  // The clock starts at a fixed second and no longer follows real time, so engine time is the same
  // on every run.
  eng::Clock::setManual(true);
  eng::Clock::setTime({1700000000, 0});
  eng::FileUtils::setAssetRoot(argv[4]);
  return true;
}

int ShotKit::Close() {
  if (renderer_) renderer_->Shutdown();
  delete renderer_;
  delete gl_;
  renderer_ = nullptr;
  gl_ = nullptr;
  std::printf("%s: %d written, %d failed in %s\n", program_.c_str(), written, failed, outDir_.c_str());
  return failed ? 1 : 0;
}

void ShotKit::Frames(int n) { CoreStage::Frames(n); }

void ShotKit::Shot(const std::string& name) {
  std::vector<uint8_t> pixels;
  std::string error;
  std::string path = outDir_ + "/" + name + ".png";
  if (!renderer_->ReadOpaquePixels(0, 0, width, height, &pixels) ||
      !desktop::WritePng(path, width, height, pixels, &error)) {
    Fail(name, path + " not written " + error);
    return;
  }
  written++;
}

void ShotKit::Fail(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", program_.c_str(), name.c_str(), reason.c_str());
  failed++;
}

bool ShotKit::Pixel(int x, int y, unsigned char rgba[4]) {
  std::vector<uint8_t> pixel;
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  // Rows are counted from the bottom here, hence the flip: with height 960, y = 0 reads row 959.
  if (!renderer_->ReadOpaquePixels(x, height - 1 - y, 1, 1, &pixel) || pixel.size() < 4) return false;
  for (int i = 0; i < 4; i++) rgba[i] = pixel[size_t(i)];
  return true;
}
