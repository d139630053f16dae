#include "engine/Texture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace eng {
namespace {

void Premultiply(std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    unsigned a = rgba[i + 3];
    if (a == 255) continue;
    rgba[i] = uint8_t((rgba[i] * a + 127) / 255);
    rgba[i + 1] = uint8_t((rgba[i + 1] * a + 127) / 255);
    rgba[i + 2] = uint8_t((rgba[i + 2] * a + 127) / 255);
  }
}

// libpng's simplified API reports errors by result, without longjmp through our frames.
bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    *error = std::string("png: ") + image.message;
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > unsigned(Image::MaxSide) ||
      image.height > unsigned(Image::MaxSide)) {
    *error = "png: picture of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " refused";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    *error = std::string("png: ") + image.message;
    png_image_free(&image);
    return false;
  }
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgba = std::move(pixels);
  return true;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged;  // a warning: libjpeg would fill the missing part with grey
};

void JpegFail(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void JpegMessage(j_common_ptr info, int level) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  if (level < 0 && !err->damaged) {
    err->damaged = true;
    (*info->err->format_message)(info, err->message);
  }
}

// libjpeg reports fatal errors through longjmp; this frame holds only trivially destructible
// state between setjmp and the jump, and the rows go into a buffer owned by the caller.
bool DecodeJpegRows(const uint8_t* data, size_t size, std::vector<uint8_t>* rgb, int* w, int* h, char* message) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegMessage;
  err.message[0] = 0;
  err.damaged = false;
  if (setjmp(err.jump)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > unsigned(Image::MaxSide) ||
      info.output_height > unsigned(Image::MaxSide) || info.output_components != 3) {
    std::snprintf(message, JMSG_LENGTH_MAX, "picture of %ux%u refused", info.output_width, info.output_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  *w = int(info.output_width);
  *h = int(info.output_height);
  rgb->resize(size_t(*w) * size_t(*h) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb->data() + size_t(info.output_scanline) * size_t(*w) * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (err.damaged) {
    std::snprintf(message, JMSG_LENGTH_MAX, "damaged data (%s)", err.message);
    return false;
  }
  return true;
}

bool DecodeJpeg(const uint8_t* data, size_t size, Image* out, std::string* error) {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  char message[JMSG_LENGTH_MAX];
  if (!DecodeJpegRows(data, size, &rgb, &w, &h, message)) {
    *error = std::string("jpeg: ") + message;
    return false;
  }
  out->width = w;
  out->height = h;
  out->rgba.resize(size_t(w) * size_t(h) * 4);
  for (size_t i = 0, n = size_t(w) * size_t(h); i < n; i++) {
    out->rgba[i * 4] = rgb[i * 3];
    out->rgba[i * 4 + 1] = rgb[i * 3 + 1];
    out->rgba[i * 4 + 2] = rgb[i * 3 + 2];
    out->rgba[i * 4 + 3] = 255;
  }
  return true;
}

}  // namespace

bool Image::decode(const uint8_t* data, size_t size, Image* out, std::string* error) {
  static const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  bool ok;
  if (size >= 8 && std::memcmp(data, PngSignature, 8) == 0) {
    ok = DecodePng(data, size, out, error);
  } else if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
    ok = DecodeJpeg(data, size, out, error);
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
  if (it != textures_.end()) return it->second;
  std::vector<uint8_t> bytes;
  std::string error;
  Image image;
  bool ok = false;
  if (file.empty()) {
    error = "no file name";
  } else if (!FileUtils::readFile(file, &bytes)) {
    error = "cannot read the file";
  } else {
    ok = Image::decode(bytes.data(), bytes.size(), &image, &error);
  }
  Texture* t = ok ? Texture::createWithData(image.width, image.height, image.rgba.data()) : nullptr;
  if (ok && !t) error = "the renderer refused the texture";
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

Texture* TextureCache::addTexture(const std::string& key, Texture* texture) {
  if (!texture) return nullptr;
  texture->retain();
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
  t->release();
}

void TextureCache::removeTexture(Texture* texture) {
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (it->second == texture) {
      textures_.erase(it);
      texture->release();
      return;
    }
  }
}

void TextureCache::removeUnusedTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second->getReferenceCount() == 1) {
      it->second->release();
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureCache::removeAllTextures() {
  auto old = std::move(textures_);
  textures_.clear();
  failed_.clear();
  for (auto& [key, t] : old) t->release();
}

}  // namespace eng
