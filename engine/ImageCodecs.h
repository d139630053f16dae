// The picture decoders behind Image::decode, one build's choice: libpng and libjpeg on the desktop
// (ImageCodecs.cpp), the single-header stb_image in the browser (web/ImageCodecsStb.cpp). Each
// decodes to straight (not yet premultiplied) RGBA8 rows top-down and refuses pictures with a side
// over Image::MaxSide; false with a message in *error otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Texture.h"

namespace eng {

class ImageCodecs {
 public:
  [[nodiscard]] static bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error);
  [[nodiscard]] static bool DecodeJpeg(const uint8_t* data, size_t size, Image* out, std::string* error);
};

}  // namespace eng
