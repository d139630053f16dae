#include "engine/Preload.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "engine/Label.h"
#include "engine/Texture.h"

namespace eng {
namespace {

std::deque<std::string>& Queue() {
  static auto* queue = new std::deque<std::string>();
  return *queue;
}

bool IsFont(const std::string& file) { return file.size() > 4 && file.compare(file.size() - 4, 4, ".fnt") == 0; }

// A font's pages go through addImage and are held by the font, so they are never warm pictures.
void LoadOne(const std::string& file) {
  if (IsFont(file))
    (void)BMFont::get(file);
  else
    TextureCache::getInstance()->prefetch(file);
}

}  // namespace

void Preload::Add(const std::vector<std::string>& files) {
  std::deque<std::string>& q = Queue();
  for (const std::string& f : files)
    if (!f.empty() && std::find(q.begin(), q.end(), f) == q.end()) q.push_back(f);
}

// The clock is the steady one, not the engine's: a manual game clock must not stop the queue.
void Preload::Step() {
  std::deque<std::string>& q = Queue();
  if (q.empty()) return;
  const auto start = std::chrono::steady_clock::now();
  do {
    std::string file = std::move(q.front());
    q.pop_front();
    LoadOne(file);
  } while (!q.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < StepSeconds);
}

void Preload::Clear() { Queue().clear(); }

size_t Preload::Pending() { return Queue().size(); }

}  // namespace eng
