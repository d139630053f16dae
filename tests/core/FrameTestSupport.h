// Shared set-up for the frame's tests: a fresh director on the null renderer with a manual clock, an
// empty screen history and text table, and a recording fake host as the bridge.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "frame/SceneFactory.h"
#include "frame/VexelUtil.h"
#include "tests/core/CoreStage.h"
#include "tests/core/FakeHost.h"

// While alive, every scene type opens the placeholder that shows its type's name, so navigation tests
// can tell screens apart whichever real screens have joined the scene table.
class PlaceholderScreens {
 public:
  PlaceholderScreens() { Fill(std::make_integer_sequence<int, kTypes>()); }
  ~PlaceholderScreens() {
    for (int t = 0; t < kTypes; ++t) SceneFactory::Set(static_cast<SceneType>(t), saved_[t]);
  }
  PlaceholderScreens(const PlaceholderScreens&) = delete;
  PlaceholderScreens& operator=(const PlaceholderScreens&) = delete;

 private:
  static constexpr int kTypes = SceneStats + 1;
  template <int T>
  static eng::Scene* Named() {
    return SceneFactory::Placeholder(SceneTypeName(T));
  }
  template <int... T>
  void Fill(std::integer_sequence<int, T...>) {
    ((saved_[T] = SceneFactory::Set(static_cast<SceneType>(T), &Named<T>)), ...);
  }
  SceneFactoryFn saved_[kTypes] = {};
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreStage::Set(/*keepCaches=*/false);
    savedStrings_ = MyStrings;
  }
  void TearDown() override {
    Scenes.clear();
    HasRunWithScene = false;
    MyStrings = savedStrings_;
    eng::Director::getInstance()->reset();
    eng::MainThreadQueue::clear();
    eng::Clock::setManual(false);
  }

  // Runs n frames of 1/60 s on the manual clock.
  static void Frames(int n) { CoreStage::Frames(n); }

  // The text of the first label of a scene (what a placeholder screen shows), "" if none.
  static std::string SceneText(eng::Node* scene) {
    if (!scene) return "";
    for (eng::Node* child : scene->getChildren())
      if (!child->getString().empty()) return child->getString();
    return "";
  }
  static std::string RunningText() { return SceneText(eng::Director::getInstance()->getRunningScene()); }

  // The history as type names, bottom first.
  static std::vector<std::string> History() {
    std::vector<std::string> out;
    for (const auto& s : Scenes) out.push_back(SceneTypeName(s->type));
    return out;
  }

  FakeHost host;

 private:
  std::map<std::string, std::string> savedStrings_;
};
