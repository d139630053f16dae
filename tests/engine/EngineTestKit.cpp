/*
 * Builds PNG and JPEG bytes in memory, writes them under a temporary asset root, and wraps each
 * test in a set-up and tear-down that share the director, the clock and the log hook, which are
 * global state. SetUp counts live engine objects right after a director reset, and TearDown resets
 * again before comparing, so the two counts are taken in like conditions.
 */
#include "tests/engine/EngineTestKit.h"

#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace enginetest {

// The colour is packed as 0xRRGGBBAA, red in the top byte: 0xff0000ff gives the bytes 255, 0, 0,
// 255, which is opaque red.
std::vector<uint8_t> MakePng(int w, int h, uint32_t rgba) {
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = uint8_t(rgba >> 24);
    pixels[i + 1] = uint8_t(rgba >> 16);
    pixels[i + 2] = uint8_t(rgba >> 8);
    pixels[i + 3] = uint8_t(rgba);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = unsigned(w);
  image.height = unsigned(h);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng writes nothing and only stores the needed byte count in size; the
  // second call fills a buffer of that length.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

std::vector<uint8_t> MakeJpeg(int w, int h) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  // Starting from a null pointer, libjpeg allocates the buffer itself and may replace it as it
  // grows, so mem and memSize are final only after jpeg_finish_compress, and the caller must free
  // mem.
  jpeg_mem_dest(&info, &mem, &memSize);
  info.image_width = unsigned(w);
  info.image_height = unsigned(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it has to be set first.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(w) * 3);
  while (info.next_scanline < info.image_height) {
    // A busy pattern, so the scan data is long enough to cut into.
    for (size_t i = 0; i < row.size(); i++) row[i] = uint8_t((i * 37 + info.next_scanline * 91) % 251);
    JSAMPROW r = row.data();
    // Each call advances next_scanline, which both ends the loop and shifts the pattern for the
    // next row.
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(mem, mem + memSize);
  jpeg_destroy_compress(&info);
  free(mem);
  return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The hook holds a raw pointer to this object, so the destructor must remove it before lines goes
// away.
LogCapture::LogCapture() {
  eng::setLogHook([this](const std::string& line) { lines.push_back(line); });
}
LogCapture::~LogCapture() { eng::setLogHook(nullptr); }

void EngineTest::SetUp() {
  eng::Director::getInstance()->reset();
  liveBefore_ = eng::Ref::liveCount();
  // mkdtemp replaces the X characters in place, hence a writable array and not a string literal.
  char tmpl[] = "/tmp/engine-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  eng::FileUtils::setAssetRoot(root_);
  WriteFile(root_ + "/gfx/red.png", MakePng(3, 5, 0xff0000ff));
  WriteFile(root_ + "/gfx/half.png", MakePng(2, 2, 0xffffff80));
  WriteFile(root_ + "/gfx/wide.png", MakePng(40, 20, 0x00ff00ff));
  WriteFile(root_ + "/rooms/bg.jpg", MakeJpeg(8, 4));
  WriteFile(root_ + "/fonts/tiny.png", MakePng(64, 16, 0xffffffff));
  std::ifstream fnt(std::string(GLYPH_TEST_FIXTURES) + "/tiny.fnt");
  std::string text((std::istreambuf_iterator<char>(fnt)), std::istreambuf_iterator<char>());
  WriteText(root_ + "/fonts/tiny.fnt", text);
  eng::Clock::setManual(true);
  eng::Clock::setTime({1700000000, 0});
  eng::Director::getInstance()->setWindowSize(540, 960);
  eng::Director::getInstance()->getNullRenderer()->setRecording(true);
}

void EngineTest::TearDown() {
  eng::Director::getInstance()->reset();
  eng::Director::getInstance()->getNullRenderer()->setRecording(false);
  eng::Clock::setManual(false);
  std::filesystem::remove_all(root_);
  // Everything a test made is gone once the scene, the caches and the pool are dropped.
  EXPECT_EQ(eng::Ref::liveCount(), liveBefore_) << "engine objects leaked by the test";
}

void EngineTest::Frame(double dt) {
  eng::Clock::advance(dt);
  eng::Director::getInstance()->drawFrame();
}

eng::Scene* EngineTest::RunScene() {
  eng::Scene* scene = eng::Scene::create();
  director()->runWithScene(scene);
  director()->drawFrame();
  return scene;
}

}  // namespace enginetest
