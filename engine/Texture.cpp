#include "engine/Texture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ImageCodecs.h"
#include "engine/Log.h"
#ifdef GLYPH_WEB
#include "engine/web/WebAssets.h"
#endif

namespace eng {
namespace {

enum class PictureFormat { Png, Jpeg, Unknown };

// The format is told by the file's signature, never by its name.
PictureFormat FormatOf(const uint8_t* data, size_t size) {
  static const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size >= 8 && std::memcmp(data, PngSignature, 8) == 0) return PictureFormat::Png;
  if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return PictureFormat::Jpeg;
  return PictureFormat::Unknown;
}

void Premultiply(std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    unsigned a = rgba[i + 3];
    if (a == 255) continue;
    rgba[i] = uint8_t((rgba[i] * a + 127) / 255);
    rgba[i + 1] = uint8_t((rgba[i + 1] * a + 127) / 255);
    rgba[i + 2] = uint8_t((rgba[i + 2] * a + 127) / 255);
  }
}

}  // namespace

// A picture file waiting for its pixels. Whoever starts it first decodes it: a worker, or the main
// thread when it needs the pixels before any worker got to them (it never waits behind the queue).
struct MyDecodeJob {
  std::mutex lock;
  std::condition_variable finished;
  bool started = false, done = false, ok = false;
  std::atomic<bool> ready{false};  // done, readable without the lock (the between-frames upload polls it)
  std::vector<uint8_t> bytes;      // the file, dropped once decoded
  Image image;
  std::string error;

  // Decodes unless someone else has started; true when this call did it.
  bool Run() {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (started) return false;
      started = true;
    }
    Image decoded;
    std::string why;
    const bool good = Image::decode(bytes.data(), bytes.size(), &decoded, &why);
    std::lock_guard<std::mutex> hold(lock);
    std::vector<uint8_t>().swap(bytes);
    image = std::move(decoded);
    error = std::move(why);
    ok = good;
    done = true;
    ready.store(true, std::memory_order_release);
    finished.notify_all();
    return true;
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(lock);
    finished.wait(hold, [this] { return done; });
  }
};

#ifndef GLYPH_WEB  // the browser build decodes at once (TextureCache::load)
namespace {

// The workers behind createDecoding, started with the first picture and stopped at exit (each finishes
// the picture in its hands; the rest of the queue is dropped: nobody can draw it any more).
class DecodeWorkers {
 public:
  static DecodeWorkers& Get() {
    static DecodeWorkers workers;
    return workers;
  }
  void Add(std::shared_ptr<MyDecodeJob> job) {
    std::lock_guard<std::mutex> hold(lock_);
    if (threads_.empty())
      for (int i = 0; i < TextureCache::DecodeThreads; i++) threads_.emplace_back([this] { Work(); });
    queue_.push_back(std::move(job));
    ready_.notify_one();
  }
  void Hold(bool held) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      held_ = held;
    }
    ready_.notify_all();
  }
  ~DecodeWorkers() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      queue_.clear();
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void Work() {
    for (;;) {
      std::shared_ptr<MyDecodeJob> job;
      {
        std::unique_lock<std::mutex> hold(lock_);
        ready_.wait(hold, [this] { return stopping_ || (!held_ && !queue_.empty()); });
        if (stopping_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job->Run();
    }
  }

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<MyDecodeJob>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false, held_ = false;
};

}  // namespace

void TextureCache::setDecodingHeld(bool held) { DecodeWorkers::Get().Hold(held); }

bool Image::check(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  switch (FormatOf(data, size)) {
    case PictureFormat::Png:
      return ImageCodecs::CheckPng(data, size, width, height, error);
    case PictureFormat::Jpeg:
      return ImageCodecs::CheckJpeg(data, size, width, height, error);
    case PictureFormat::Unknown:
      break;
  }
  *error = size == 0 ? "empty file" : "not a PNG or JPEG file";
  return false;
}
#endif

bool Image::decode(const uint8_t* data, size_t size, Image* out, std::string* error) {
  const PictureFormat format = FormatOf(data, size);
  bool ok;
  if (format == PictureFormat::Png) {
    ok = ImageCodecs::DecodePng(data, size, out, error);
  } else if (format == PictureFormat::Jpeg) {
    ok = ImageCodecs::DecodeJpeg(data, size, out, error);
  } else {
    *error = size == 0 ? "empty file" : "not a PNG or JPEG file";
    ok = false;
  }
  if (ok) Premultiply(out->rgba);
  return ok;
}

// --- Texture
Texture* Texture::createWithData(int width, int height, const uint8_t* rgba) {
  Renderer* r = Director::getInstance()->getRenderer();
  TextureId id = r->CreateTexture(width, height, rgba);
  if (id == 0) return nullptr;
  auto* t = new Texture();
  t->renderer_ = r;
  t->id_ = id;
  t->width_ = width;
  t->height_ = height;
  t->autorelease();
  return t;
}

Texture* Texture::createBorrowed(TextureId id, int width, int height) {
  auto* t = new Texture();
  t->renderer_ = Director::getInstance()->getRenderer();
  t->id_ = id;
  t->width_ = width;
  t->height_ = height;
  t->owned_ = false;
  t->autorelease();
  return t;
}

Texture* Texture::createPlaceholder(int width, int height) {
  static const uint8_t Clear[4] = {0, 0, 0, 0};
  Texture* t = createWithData(1, 1, Clear);
  if (t) {
    t->width_ = width;
    t->height_ = height;
  }
  return t;
}

#ifndef GLYPH_WEB
Texture* Texture::createDecoding(std::vector<uint8_t> bytes, int width, int height) {
  Texture* t = createPlaceholder(width, height);
  if (!t) return nullptr;
  auto job = std::make_shared<MyDecodeJob>();
  job->bytes = std::move(bytes);
  t->decoding_ = job;
  DecodeWorkers::Get().Add(std::move(job));
  return t;
}
#endif

bool Texture::isDecoded() const { return decoding_ && decoding_->ready.load(std::memory_order_acquire); }

// Called from the const getId(): taking the pixels changes what the renderer holds, not what the
// texture is (its size was the picture's from the start).
void Texture::takeDecoded() const {
  std::shared_ptr<MyDecodeJob> job;
  job.swap(decoding_);
  if (!job->Run()) job->Wait();
  auto* self = const_cast<Texture*>(this);
  std::string error = job->error;
  if (job->ok && (job->image.width != width_ || job->image.height != height_))
    error = "the pixels are not of the size the header gave";
  else if (job->ok && !self->replaceData(job->image.width, job->image.height, job->image.rgba.data()))
    error = "the renderer refused the texture";
  // The stand-in stays: the picture draws as nothing, as a missing one does.
  if (!error.empty()) log("texture: %s: %s", FileUtils::fullPathForFilename(fileName_).c_str(), error.c_str());
}

bool Texture::replaceData(int width, int height, const uint8_t* rgba) {
  decoding_.reset();  // these pixels win over a decode still under way
  Renderer* r = Director::getInstance()->getRenderer();
  TextureId id = r->CreateTexture(width, height, rgba);
  if (id == 0) return false;
  if (owned_ && id_ && renderer_ == r) renderer_->DeleteTexture(id_);
  renderer_ = r;
  id_ = id;
  width_ = width;
  height_ = height;
  owned_ = true;
  return true;
}

Texture::~Texture() {
  if (owned_ && id_ && renderer_ == Director::getInstance()->getRenderer()) renderer_->DeleteTexture(id_);
}

// --- TextureCache
TextureCache* TextureCache::getInstance() {
  static auto* cache = new TextureCache();
  return cache;
}

Texture* TextureCache::addImage(const std::string& file) {
  auto it = textures_.find(file);
  if (it != textures_.end()) {
    if (warmBytes_) forget(file);  // asked for: an ordinary cached picture from now on
    return it->second;
  }
#ifdef GLYPH_WEB
  if (Texture* t = addArriving(file)) return t;
#endif
  std::vector<uint8_t> bytes;
  std::string error;
  Texture* t = nullptr;
  if (file.empty()) {
    error = "no file name";
  } else if (!FileUtils::readFile(file, &bytes)) {
    error = "cannot read the file";
  } else {
    t = load(std::move(bytes), &error);
  }
  if (!t) {
    if (failed_.insert(file).second)
      log("texture: %s: %s", FileUtils::fullPathForFilename(file).c_str(), error.c_str());
    return nullptr;
  }
  failed_.erase(file);
  t->setFileName(file);
  t->retain();
  textures_[file] = t;
  return t;
}

// The browser build has no worker threads for pictures: it decodes at once.
Texture* TextureCache::load(std::vector<uint8_t> bytes, std::string* error) {
  int width = 0, height = 0;
#ifdef GLYPH_WEB
  Image image;
  if (!Image::decode(bytes.data(), bytes.size(), &image, error)) return nullptr;
  width = image.width;
  height = image.height;
  Texture* t = Texture::createWithData(width, height, image.rgba.data());
#else
  if (!Image::check(bytes.data(), bytes.size(), &width, &height, error)) return nullptr;
  Texture* t = Texture::createDecoding(std::move(bytes), width, height);
#endif
  if (!t) *error = "the renderer refused the texture";
  return t;
}

#ifdef GLYPH_WEB
// A picture the browser fetches on first use: the stand-in goes into the cache at once (sprites take
// their size from it) and is filled in place when the file lands.
Texture* TextureCache::addArriving(const std::string& file) {
  int width = 0, height = 0;
  if (!WebAssets::IsPending(file) || !WebAssets::PictureSize(file, &width, &height)) return nullptr;
  Texture* t = Texture::createPlaceholder(width, height);
  if (!t) return nullptr;
  t->setFileName(file);
  t->retain();  // the cache's
  textures_[file] = t;
  t->retain();  // the fetch's, so a stand-in dropped from the cache meanwhile is still there to fill
  WebAssets::Request(file, [t, file](bool ok) {
    std::vector<uint8_t> bytes;
    std::string error;
    Image image;
    if (!ok || !FileUtils::readFile(file, &bytes))
      error = "cannot be fetched";
    else if (!Image::decode(bytes.data(), bytes.size(), &image, &error))
      ;  // error says why
    else if (!t->replaceData(image.width, image.height, image.rgba.data()))
      error = "the renderer refused the texture";
    if (!error.empty()) log("texture: %s: %s", FileUtils::fullPathForFilename(file).c_str(), error.c_str());
    t->release();
  });
  return t;
}
#endif

// Warm pictures are held by the cache until a screen asks for them; the bound keeps a screen that
// is prefetched and never comes from holding pixels without end.
void TextureCache::prefetch(const std::string& file) {
  if (textures_.count(file) || failed_.count(file)) return;
  Texture* t = addImage(file);
  if (!t) return;
  const size_t bytes = size_t(t->getPixelsWide()) * size_t(t->getPixelsHigh()) * 4;
  warm_.push_back({file, bytes});
  warmBytes_ += bytes;
  // Nothing but the cache holds an unclaimed picture (a screen's sprites and fonts claim theirs through
  // addImage); one taken straight from the cache keeps its texture alive for itself.
  while (warmBytes_ > warmLimit_ && !warm_.empty()) {
    const std::string oldest = warm_.front().key;
    forget(oldest);
    removeTextureForKey(oldest);
  }
}

bool TextureCache::isWarm(const std::string& file) const {
  return std::any_of(warm_.begin(), warm_.end(), [&](const MyWarm& w) { return w.key == file; });
}

void TextureCache::forget(const std::string& key) {
  auto it = std::find_if(warm_.begin(), warm_.end(), [&](const MyWarm& w) { return w.key == key; });
  if (it == warm_.end()) return;
  warmBytes_ -= it->bytes;
  warm_.erase(it);
}

// Only decodes already finished are taken: this runs between frames and must never wait. The budget
// is time, not bytes: a power-of-two picture's mipmaps cost the GL renderer several times its upload.
void TextureCache::uploadFinished(double maxSeconds) {
  const auto start = std::chrono::steady_clock::now();
  for (auto& [key, t] : textures_) {
    if (!t->isDecoded()) continue;
    (void)t->getId();
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= maxSeconds) return;
  }
}

Texture* TextureCache::addTexture(const std::string& key, Texture* texture) {
  if (!texture) return nullptr;
  texture->retain();
  forget(key);
  auto it = textures_.find(key);
  if (it != textures_.end()) it->second->release();
  textures_[key] = texture;
  return texture;
}

Texture* TextureCache::getTextureForKey(const std::string& key) const {
  auto it = textures_.find(key);
  return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
  auto it = textures_.find(key);
  if (it == textures_.end()) return;
  Texture* t = it->second;
  textures_.erase(it);
  forget(key);
  t->release();
}

void TextureCache::removeTexture(Texture* texture) {
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (it->second == texture) {
      forget(it->first);
      textures_.erase(it);
      texture->release();
      return;
    }
  }
}

void TextureCache::removeUnusedTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second->getReferenceCount() == 1) {
      forget(it->first);
      it->second->release();
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

#ifdef GLYPH_WEB
void TextureCache::setDecodingHeld(bool) {}  // no workers: every picture is decoded when asked for
#endif

void TextureCache::removeAllTextures() {
  auto old = std::move(textures_);
  textures_.clear();
  failed_.clear();
  warm_.clear();
  warmBytes_ = 0;
  for (auto& [key, t] : old) t->release();
}

}  // namespace eng
