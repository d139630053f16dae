// The browser's decoders: stb_image (Debian's libstb-dev) for PNG and JPEG, as the web build has no
// libpng or libjpeg. The size is checked from the header before any pixel is decoded.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#include <climits>
#include <cstring>

#include "engine/ImageCodecs.h"

namespace eng {
namespace {

bool Decode(const char* kind, const uint8_t* data, size_t size, Image* out, std::string* error) {
  if (size > size_t(INT_MAX)) {
    *error = std::string(kind) + ": file too large";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) {
    *error = std::string(kind) + ": " + stbi_failure_reason();
    return false;
  }
  if (w <= 0 || h <= 0 || w > Image::MaxSide || h > Image::MaxSide) {
    *error = std::string(kind) + ": picture of " + std::to_string(w) + "x" + std::to_string(h) + " refused";
    return false;
  }
  stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
  if (!pixels) {
    *error = std::string(kind) + ": " + stbi_failure_reason();
    return false;
  }
  out->width = w;
  out->height = h;
  out->rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace

bool ImageCodecs::DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error) {
  return Decode("png", data, size, out, error);
}

bool ImageCodecs::DecodeJpeg(const uint8_t* data, size_t size, Image* out, std::string* error) {
  return Decode("jpeg", data, size, out, error);
}

}  // namespace eng
