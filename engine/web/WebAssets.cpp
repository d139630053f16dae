/*
 * Tracks listed files through their stages and fetches them a few at a time, writing each under
 * the asset root. Open fills the table, Request and Prefetch put entries on one queue, and Pump
 * starts fetches from it until MaxInFlight are running. A fetch ends in Landed, which stores the
 * file, queues it again or gives up, and then calls Pump for the next. An entry's stage must
 * change together with the queue and inFlight, because the calls decide by it. Open comes first,
 * since unlisted names are not fetched.
 */
#include "engine/web/WebAssets.h"

#include <emscripten/fetch.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"

namespace eng {
namespace {

// Request and Prefetch do not move an entry out of Arrived or Failed, so a file that failed for
// good is not asked for again.
enum class Stage { Listed, Queued, Fetching, Arrived, Failed };

struct Entry {
  size_t bytes = 0;
  int width = 0, height = 0;
  Stage stage = Stage::Listed;
  int attempts = 0;
  // Callbacks from Request, kept across a retry and posted by Finish.
  std::vector<std::function<void(bool)>> waiting;
};

struct State {
  std::string baseUrl;
  std::map<std::string, Entry> files;
  std::deque<std::string> queue;  // requests at the front, prefetches at the back
  // Raised in Start and lowered in Landed; a fetch that skipped the second step would hold its
  // slot for good.
  int inFlight = 0;
  size_t listedBytes = 0, fetchedBytes = 0;
  int fetchedCount = 0, failures = 0;
};

State& S() {
  static auto* state = new State();
  return *state;
}

// Names as the loaders give them: relative to the asset root, or the root's full path in front.
std::string Relative(const std::string& name) {
  const std::string& root = FileUtils::getAssetRoot();
  // With root /assets, /assets/a.png becomes a.png, while /assets2/a.png stays as it is because no
  // slash follows the root.
  if (!root.empty() && name.size() > root.size() + 1 && name.compare(0, root.size(), root) == 0 &&
      name[root.size()] == '/')
    return name.substr(root.size() + 1);
  return name;
}

bool MakeParents(const std::string& path) {
  // The search starts at 1 to skip a leading slash: /a/b/c.png makes /a, then /a/b, and leaves the
  // file name alone.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string dir = path.substr(0, slash);
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0755) != 0) return false;
  }
  return true;
}

bool Store(const std::string& name, const char* data, size_t size) {
  std::string path = FileUtils::fullPathForFilename(name);
  if (!MakeParents(path)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose runs even after a short write, and its result counts because buffered data may fail
  // only at that point.
  return std::fclose(f) == 0 && ok;
}

void Finish(const std::string& name, bool ok) {
  auto it = S().files.find(name);
  if (it == S().files.end()) return;
  std::vector<std::function<void(bool)>> waiting;
  // The list is taken out of the entry first, so each callback is posted only once.
  waiting.swap(it->second.waiting);
  for (auto& done : waiting) {
    if (done) MainThreadQueue::post([done = std::move(done), ok] { done(ok); });
  }
}

void Pump();

void Landed(emscripten_fetch_t* fetch, bool fetched) {
  // The name is copied before the strdup memory from Start is freed.
  std::string name(static_cast<const char*>(fetch->userData) ? static_cast<const char*>(fetch->userData) : "");
  std::free(fetch->userData);
  State& s = S();
  s.inFlight--;
  auto it = s.files.find(name);
  if (it != s.files.end()) {
    Entry& e = it->second;
    // Storing is part of success, so a failed write is retried like a failed fetch.
    bool ok = fetched && fetch->status == 200 && Store(name, fetch->data, size_t(fetch->numBytes));
    if (ok) {
      e.stage = Stage::Arrived;
      s.fetchedBytes += size_t(fetch->numBytes);
      s.fetchedCount++;
      Finish(name, true);
    } else if (e.attempts < WebAssets::MaxAttempts) {
      log("assets: fetching %s failed (status %d), trying again", name.c_str(), int(fetch->status));
      // Start has already counted this attempt: after a first failure attempts is 1, below the
      // limit of 2, and the file goes back to the front; after a second it is 2 and the entry
      // fails.
      e.stage = Stage::Queued;
      s.queue.push_front(name);
    } else {
      log("assets: %s cannot be fetched (status %d)", name.c_str(), int(fetch->status));
      e.stage = Stage::Failed;
      s.failures++;
      Finish(name, false);
    }
  }
  emscripten_fetch_close(fetch);
  // Comes last, when the slot is free and any retry is queued.
  Pump();
}

void Start(const std::string& name, Entry& e) {
  State& s = S();
  e.stage = Stage::Fetching;
  e.attempts++;
  s.inFlight++;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = WebAssets::TimeoutMs;
  attr.userData = strdup(name.c_str());
  attr.onsuccess = [](emscripten_fetch_t* f) { Landed(f, true); };
  attr.onerror = [](emscripten_fetch_t* f) { Landed(f, false); };
  std::string url = s.baseUrl + name;
  emscripten_fetch(&attr, url.c_str());
}

void Pump() {
  State& s = S();
  while (s.inFlight < WebAssets::MaxInFlight && !s.queue.empty()) {
    std::string name = s.queue.front();
    s.queue.pop_front();
    auto it = s.files.find(name);
    // Only entries still marked Queued start, so a leftover name cannot fetch a file twice.
    if (it != s.files.end() && it->second.stage == Stage::Queued) Start(name, it->second);
  }
}

}  // namespace

bool WebAssets::Open(const std::string& manifestPath, const std::string& baseUrl) {
  std::string text;
  if (!FileUtils::readText(manifestPath, &text)) {
    log("assets: cannot read the manifest %s", manifestPath.c_str());
    return false;
  }
  State& s = S();
  s.baseUrl = baseUrl;
  std::istringstream in(text);
  std::string line;
  size_t lines = 0;
  // Lines past the limit are ignored; the count goes up here, so the log numbers lines from 1.
  while (std::getline(in, line) && lines++ < MaxManifestLines) {
    std::istringstream fields(line);
    std::string name;
    Entry e;
    // The name ends at the tab and may hold spaces. All three numbers must be there, even for a
    // file that is no picture. A malformed line costs only itself.
    if (!std::getline(fields, name, '\t') || name.empty() || name[0] == '/' || name.find("..") != std::string::npos ||
        !(fields >> e.bytes >> e.width >> e.height)) {
      log("assets: manifest line %zu is malformed", lines);
      continue;
    }
    s.listedBytes += e.bytes;
    s.files[name] = std::move(e);
  }
  return true;
}

bool WebAssets::IsPending(const std::string& name) {
  auto it = S().files.find(Relative(name));
  return it != S().files.end() && it->second.stage != Stage::Arrived && it->second.stage != Stage::Failed;
}

bool WebAssets::PictureSize(const std::string& name, int* width, int* height) {
  auto it = S().files.find(Relative(name));
  if (it == S().files.end() || it->second.width <= 0 || it->second.height <= 0) return false;
  *width = it->second.width;
  *height = it->second.height;
  return true;
}

void WebAssets::Request(const std::string& given, std::function<void(bool)> done) {
  State& s = S();
  std::string name = Relative(given);
  auto it = s.files.find(name);
  if (it == s.files.end() || it->second.stage == Stage::Arrived || it->second.stage == Stage::Failed) {
    // An unlisted name may still be a preloaded file, so the answer is whether it exists on disk.
    bool ok = it == s.files.end() ? FileUtils::isFileExist(name) : it->second.stage == Stage::Arrived;
    if (done) MainThreadQueue::post([done = std::move(done), ok] { done(ok); });
    return;
  }
  Entry& e = it->second;
  if (done) e.waiting.push_back(std::move(done));
  // The fetch under way will serve the callback just added.
  if (e.stage == Stage::Fetching) return;
  if (e.stage == Stage::Queued) {
    // The old place in the queue is removed before the name goes to the front, so it is queued
    // once. The newest request is therefore started first.
    for (auto q = s.queue.begin(); q != s.queue.end(); ++q) {
      if (*q == name) {
        s.queue.erase(q);
        break;
      }
    }
  }
  e.stage = Stage::Queued;
  s.queue.push_front(name);
  Pump();
}

void WebAssets::Prefetch(const std::string& prefix) {
  State& s = S();
  for (auto& [name, e] : s.files) {
    // Only untouched entries are taken, which leaves requested files in their place ahead and does
    // not retry failed ones.
    if (e.stage == Stage::Listed && name.compare(0, prefix.size(), prefix) == 0) {
      e.stage = Stage::Queued;
      s.queue.push_back(name);
    }
  }
  Pump();
}

size_t WebAssets::ListedBytes() { return S().listedBytes; }
size_t WebAssets::FetchedBytes() { return S().fetchedBytes; }
int WebAssets::FetchedCount() { return S().fetchedCount; }
int WebAssets::Failures() { return S().failures; }

}  // namespace eng
