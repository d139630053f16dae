// What the profile, statistics and settings screens share: the header with the back button and the
// title, a list layer that scrolls vertically with inertia and is cut off below the header, the fixed
// touch items (tested first) and the list's items (tested where the list has moved them), the back
// button and the back key going back one screen, and the top bar with the screen's dialog.
#pragma once

#include <string>
#include <vector>

#include "ui/CommonLayer.h"
#include "ui/Ui.h"

class ListScreen : public eng::Layer, public eng::TouchReceiver, public eng::KeypadReceiver {
 public:
  // --- item kind and layout shared by the three screens (design units)
  static constexpr int KindBack = 3;
  static constexpr int TouchPriority = 1;
  static constexpr float HeaderHeight = 420, TitleY = 175, BackX = 30, BackScale = 0.55f, TitleScale = 0.6f;
  static constexpr float BarRow = 335;   // the top bar's row
  static constexpr float ListTop = 460;  // where the statistics rows and the settings cards begin

  // --- touch items
  MyScrollItem* GetScrollItem(eng::Vec2 point);
  // Plays "click"; the back button goes back one screen, any other kind goes to PerformItem.
  void PerformTool(MyScrollItem* item);
  void deaccelerateScrolling(float);
  void CheckTouchBeganDelay(float) {}
  void menuCallback(eng::Node* sender);  // the top bar's and dialog's callback: nothing to answer
  void keyBackClicked() override;

  // --- engine
  void onEnter() override;
  void onExit() override;
  bool touchBegan(eng::Touch* touch) override;
  void touchMoved(eng::Touch* touch) override;
  void touchEnded(eng::Touch* touch) override;
  void touchCancelled(eng::Touch* touch) override;

  // --- state
  CommonLayer* commonBar = nullptr;
  eng::Node* listLayer = nullptr;  // scrolls; its y is the scroll offset
  MyClipNode* listClip = nullptr;  // holds the list layer
  std::vector<MyScrollItem> fixedItems, listItems;
  MyScrollList scroll;

 protected:
  // The scene factory and the factory of a screen T derived from this.
  template <class T>
  static eng::Scene* SceneOf() {
    eng::Scene* s = eng::Scene::create();
    s->addChild(CreateOf<T>());
    return s;
  }
  template <class T>
  static T* CreateOf() {
    T* l = new T();
    l->init();
    l->autorelease();
    static_cast<ListScreen*>(l)->Build();
    return l;
  }
  virtual void Build() = 0;                      // the screen's content, once, on creation
  static eng::Vec2 At(float x, float topDownY);  // engine point of a top-down position
  // The header picture, the back button (with its item) and the title, into `parent` at z.
  void BuildHeader(eng::Node* parent, const std::string& title, int z);
  // The list layer inside a clip of the screen below `clipTop` (top-down pixels), at z.
  void BuildList(float clipTop, int z);
  // The top bar (z 10) and the back key.
  void BuildBar();
  virtual void PerformItem(MyScrollItem* item) = 0;
};
