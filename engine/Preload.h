// Pictures and bitmap fonts a screen will want soon. Screens queue them; the director loads a few
// after each frame is drawn, within StepSeconds, so neither the frame that asks nor a later one pays
// for them all at once. Pictures are decoded on the texture cache's workers and kept warm there;
// fonts (".fnt" files) go into the font cache with their pages.
#pragma once

#include <string>
#include <vector>

namespace eng {

class Preload {
 public:
  static constexpr double StepSeconds = 0.002;  // main-thread time a frame may give to the queue

  static void Add(const std::vector<std::string>& files);  // in order; files already queued are skipped
  static void Step();                                      // at least one file, then until StepSeconds
  static void Clear();                                     // the queue dropped (the director's reset)
  static size_t Pending();
};

}  // namespace eng
