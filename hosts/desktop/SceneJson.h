// The running scene as JSON for driver mode: each node's kind, picture file or label text, world
// rectangle in screen pixels (origin top-left), visibility, opacity, colour, z and children; and the
// search for visible labels by their text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace eng {
class Node;
}

namespace desktop {

// A node and its subtree; screenHeight flips engine y (up) into screen y (down). "opacity" and
// "color" are the displayed values (after the cascade from the parents), "visible" the node's own flag.
nlohmann::ordered_json NodeJson(const eng::Node* node, float screenHeight);
// Labels whose text equals `text` and that show (they and every ancestor visible), in draw order:
// [{"kind":..,"text":..,"rect":{"x","y","w","h"},"opacity":..}, ...].
nlohmann::ordered_json FindLabels(const eng::Node* root, const std::string& text, float screenHeight);

constexpr int MaxTreeDepth = 64;  // deeper nodes are cut off (marked "truncated")

}  // namespace desktop
