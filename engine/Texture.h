// Textures and the texture cache. Pictures (PNG through libpng, JPEG through libjpeg; the format is
// told by the file's signature) are decoded to RGBA8, premultiplied, and uploaded to the director's
// renderer. The cache keeps one texture per key (the asset name given to addImage) until it is
// removed or no longer used by anyone else.
//
// On the desktop a picture file is checked when it is asked for (its size and that it is whole) and
// its pixels are decoded on a worker thread; the texture takes them when it is first drawn, waiting
// for them if they are not there yet, so a picture looks the same from its first frame on. Screens
// may ask for pictures ahead of need (prefetch): those are kept warm, within a memory bound, until
// asked for; finished decodes are put into the renderer between frames (uploadFinished).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"

namespace eng {

// --- decoded pictures
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // premultiplied, rows top-down

  // Decodes PNG or JPEG bytes; false and a message in *error for anything else or a damaged file.
  [[nodiscard]] static bool decode(const uint8_t* data, size_t size, Image* out, std::string* error);
  // Checks PNG or JPEG bytes without decoding the pixels: the size from the header, the file whole.
  [[nodiscard]] static bool check(const uint8_t* data, size_t size, int* width, int* height, std::string* error);
  static constexpr int MaxSide = 4096;  // larger pictures are refused
};

// --- one texture of the renderer
struct MyDecodeJob;  // a picture file being decoded on a worker thread (Texture.cpp)

class Texture : public Ref {
 public:
  // Uploads pixels (premultiplied RGBA8, rows top-down); nullptr when the renderer refuses them.
  static Texture* createWithData(int width, int height, const uint8_t* rgba);  // autoreleased
  // Wraps a texture the caller's object keeps alive and deletes itself (a render target's colour).
  static Texture* createBorrowed(TextureId id, int width, int height);  // autoreleased
  // A picture that arrives later (the web build fetches some on first use): a see-through stand-in
  // that reports the picture's size, and the arrival that puts the real pixels in its place.
  static Texture* createPlaceholder(int width, int height);  // autoreleased
  [[nodiscard]] bool replaceData(int width, int height, const uint8_t* rgba);
  // A checked picture file whose pixels are decoded on a worker thread: a see-through stand-in of the
  // picture's size until the first getId(), which puts the pixels in (waiting for them if need be).
  static Texture* createDecoding(std::vector<uint8_t> bytes, int width, int height);  // autoreleased
  ~Texture() override;

  // The renderer's texture; the first call of a decoding texture takes its pixels first.
  TextureId getId() const {
    if (decoding_) takeDecoded();
    return id_;
  }
  bool isDecoding() const { return decoding_ != nullptr; }
  bool isDecoded() const;  // decoding, and the pixels are ready to be taken without waiting
  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  Size getContentSize() const { return Size(float(width_), float(height_)); }
  const std::string& getFileName() const { return fileName_; }
  void setFileName(const std::string& name) { fileName_ = name; }

 private:
  Texture() = default;
  void takeDecoded() const;
  Renderer* renderer_ = nullptr;  // the renderer that made it (deletes it)
  TextureId id_ = 0;
  int width_ = 0, height_ = 0;
  bool owned_ = true;
  std::string fileName_;
  mutable std::shared_ptr<MyDecodeJob> decoding_;  // set until the decoded pixels are taken
};

// --- the cache
class TextureCache {
 public:
  static constexpr int DecodeThreads = 3;                 // workers decoding picture files (desktop)
  static constexpr size_t MaxWarmBytes = 64u << 20;       // pixels of prefetched pictures not yet asked for
  static constexpr double UploadSecondsPerFrame = 0.002;  // main-thread time for finished decodes a frame

  static TextureCache* getInstance();

  // The texture of a picture file, loaded on first use. nullptr, with one log line naming the
  // path (once per path), when the file is missing or not a readable picture.
  Texture* addImage(const std::string& file);
  // A picture wanted soon: loaded as addImage does and kept warm until addImage asks for it. Past
  // MaxWarmBytes the oldest warm pictures leave the cache.
  void prefetch(const std::string& file);
  size_t warmBytes() const { return warmBytes_; }
  bool isWarm(const std::string& file) const;
  void setWarmLimit(size_t bytes) { warmLimit_ = bytes; }  // MaxWarmBytes unless a test sets a small one
  // While held, the workers start no new picture (tests of a picture drawn before its decode is done).
  static void setDecodingHeld(bool held);
  // Puts the pixels of finished decodes into the renderer, at least one and then until maxSeconds have
  // gone (the director calls it after each frame), so that a picture's first draw neither waits nor
  // uploads.
  void uploadFinished(double maxSeconds = UploadSecondsPerFrame);
  Texture* addTexture(const std::string& key, Texture* texture);  // stores (retains) under a key
  Texture* getTextureForKey(const std::string& key) const;
  void removeTextureForKey(const std::string& key);
  void removeTexture(Texture* texture);
  void removeUnusedTextures();  // drops every texture only the cache still holds
  void removeAllTextures();
  size_t count() const { return textures_.size(); }

 private:
  Texture* load(std::vector<uint8_t> bytes, std::string* error);  // checked (and decoding), or nullptr
  void forget(const std::string& key);                            // no longer warm
#ifdef GLYPH_WEB
  Texture* addArriving(const std::string& file);  // a picture fetched on first use, or nullptr
#endif
  std::unordered_map<std::string, Texture*> textures_;
  std::unordered_set<std::string> failed_;  // paths already reported as unreadable
  struct MyWarm {
    std::string key;
    size_t bytes;
  };
  std::vector<MyWarm> warm_;  // prefetched and not yet asked for, oldest first
  size_t warmBytes_ = 0;
  size_t warmLimit_ = MaxWarmBytes;
};

}  // namespace eng
