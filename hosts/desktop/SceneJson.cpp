/*
 * Walks a node tree and renders it as JSON, either the whole subtree or just the visible nodes
 * whose text matches. Both walks follow draw order, carry their depth to stop at MaxTreeDepth, and
 * share ScreenRect for the rectangles.
 */
#include "hosts/desktop/SceneJson.h"

#include <cmath>

#include "engine/Node.h"

namespace desktop {
namespace {

// The node's top edge is its largest engine y, so that edge becomes the screen y: with height 960
// and a top at 900, y is 60. Values are rounded to two decimals.
nlohmann::ordered_json ScreenRect(const eng::Node* node, float screenHeight) {
  eng::Rect r = node->getWorldBoundingBox();
  auto round2 = [](float v) { return std::round(double(v) * 100) / 100; };
  return {{"x", round2(r.getMinX())},
          {"y", round2(screenHeight - r.getMaxY())},
          {"w", round2(r.size.width)},
          {"h", round2(r.size.height)}};
}

nlohmann::ordered_json Describe(const eng::Node* node, float screenHeight, int depth) {
  nlohmann::ordered_json j;
  j["kind"] = node->kindName();
  if (!node->getFileName().empty()) j["file"] = node->getFileName();
  if (!node->getString().empty()) j["text"] = node->getString();
  j["rect"] = ScreenRect(node, screenHeight);
  j["visible"] = node->isVisible();
  j["opacity"] = node->getDisplayedOpacity();
  eng::Color3B c = node->getDisplayedColor();
  j["color"] = {c.r, c.g, c.b};
  j["z"] = node->getLocalZOrder();
  if (node->getTag() != eng::Node::InvalidTag) j["tag"] = node->getTag();
  if (!node->getName().empty()) j["name"] = node->getName();
  nlohmann::ordered_json children = nlohmann::ordered_json::array();
  // The root has depth 0, so nodes at depth 64 are still described but their children are not;
  // "children" then stays an empty array.
  if (depth >= MaxTreeDepth) {
    if (!node->getChildren().empty()) j["truncated"] = true;
  } else {
    for (const eng::Node* child : node->getChildrenInDrawOrder()) {
      children.push_back(Describe(child, screenHeight, depth + 1));
    }
  }
  j["children"] = std::move(children);
  return j;
}

// An invisible node ends the search of its whole subtree. Nodes without text are passed over, so
// an empty search text matches nothing.
void Find(const eng::Node* node, const std::string& text, float screenHeight, int depth, nlohmann::ordered_json* out) {
  if (!node->isVisible() || depth > MaxTreeDepth) return;
  if (!node->getString().empty() && node->getString() == text) {
    out->push_back({{"kind", node->kindName()},
                    {"text", text},
                    {"rect", ScreenRect(node, screenHeight)},
                    {"opacity", node->getDisplayedOpacity()}});
  }
  for (const eng::Node* child : node->getChildrenInDrawOrder()) Find(child, text, screenHeight, depth + 1, out);
}

}  // namespace

nlohmann::ordered_json NodeJson(const eng::Node* node, float screenHeight) {
  // Becomes JSON null, whereas FindLabels answers a null root with an empty array.
  if (!node) return nullptr;
  return Describe(node, screenHeight, 0);
}

nlohmann::ordered_json FindLabels(const eng::Node* root, const std::string& text, float screenHeight) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  if (root) Find(root, text, screenHeight, 0, &out);
  return out;
}

}  // namespace desktop
