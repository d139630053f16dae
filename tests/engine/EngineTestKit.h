// Shared set-up for the engine tests: a clean director on the null renderer with recording on, a
// manual clock, and an asset root in a fresh temporary folder holding the pictures the tests need
// (written by the test, so no binary file lives in the repository) and a copy of the fixture font.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace enginetest {

// Writes an RGBA PNG (straight alpha) of w×h filled by `pixel(x, y)`; returns the bytes.
std::vector<uint8_t> MakePng(int w, int h, uint32_t rgba);
std::vector<uint8_t> MakeJpeg(int w, int h);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);

// Captures log lines while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // One frame after moving the manual clock by dt seconds.
  void Frame(double dt = 1.0 / 60);
  eng::Director* director() { return eng::Director::getInstance(); }
  eng::NullRenderer* null() { return eng::Director::getInstance()->getNullRenderer(); }
  // Makes a running scene at once (runs one zero-length frame).
  eng::Scene* RunScene();

  std::string root_;
  long liveBefore_ = 0;
};

}  // namespace enginetest
