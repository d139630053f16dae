// The picture decoders behind Image::decode, one build's choice: libpng and libjpeg on the desktop
// (ImageCodecs.cpp), the single-header stb_image in the browser (web/ImageCodecsStb.cpp). Each
// decodes to straight (not yet premultiplied) RGBA8 rows top-down and refuses pictures with a side
// over Image::MaxSide; false with a message in *error otherwise.
//
// The desktop codecs also check a file without decoding its pixels (Image::check): the size from the
// header, and the file whole (a PNG's chunks up to IEND with the checksums of the critical ones, a
// JPEG's end marker).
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
  [[nodiscard]] static bool CheckPng(const uint8_t* data, size_t size, int* width, int* height, std::string* error);
  [[nodiscard]] static bool CheckJpeg(const uint8_t* data, size_t size, int* width, int* height, std::string* error);
};

}  // namespace eng
