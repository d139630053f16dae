// The desktop decoders: PNG through libpng's simplified API, JPEG through libjpeg.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "engine/ImageCodecs.h"

namespace eng {

namespace {

// The header of a PNG through libpng's simplified API, which reports errors by result, without
// longjmp through our frames. On success the caller frees `image` (or finishes reading it).
bool ReadPngHeader(const uint8_t* data, size_t size, png_image* image, std::string* error) {
  std::memset(image, 0, sizeof *image);
  image->version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(image, data, size)) {
    *error = std::string("png: ") + image->message;
    return false;
  }
  if (image->width == 0 || image->height == 0 || image->width > unsigned(Image::MaxSide) ||
      image->height > unsigned(Image::MaxSide)) {
    *error = "png: picture of " + std::to_string(image->width) + "x" + std::to_string(image->height) + " refused";
    png_image_free(image);
    return false;
  }
  return true;
}

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

bool ImageCodecs::DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error) {
  png_image image;
  if (!ReadPngHeader(data, size, &image, error)) return false;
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

// A file cut short or with a damaged critical chunk is what libpng would refuse while decoding; an
// ancillary chunk's bad checksum is only a warning to libpng, so it is not checked here either.
bool ImageCodecs::CheckPng(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  png_image image;
  if (!ReadPngHeader(data, size, &image, error)) return false;
  *width = int(image.width);
  *height = int(image.height);
  png_image_free(&image);
  constexpr size_t ChunkFrame = 12;  // length, type, checksum
  for (size_t at = 8;;) {
    if (size - at < ChunkFrame || BigEndian32(data + at) > size - at - ChunkFrame) {
      *error = "png: the file ends before its last chunk";
      return false;
    }
    const uint32_t length = BigEndian32(data + at);
    const uint8_t* type = data + at + 4;
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && crc32(0, type, length + 4) != BigEndian32(type + 4 + length)) {
      *error = "png: damaged " + std::string(reinterpret_cast<const char*>(type), 4) + " chunk";
      return false;
    }
    at += ChunkFrame + length;
    if (std::memcmp(type, "IEND", 4) == 0) return true;
  }
}

namespace {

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
// state between setjmp and the jump, and the rows go into a buffer owned by the caller. Without a
// buffer only the header is read and checked.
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
  jpeg_calc_output_dimensions(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > unsigned(Image::MaxSide) ||
      info.output_height > unsigned(Image::MaxSide) || info.output_components != 3) {
    std::snprintf(message, JMSG_LENGTH_MAX, "picture of %ux%u refused", info.output_width, info.output_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  *w = int(info.output_width);
  *h = int(info.output_height);
  if (!rgb) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_start_decompress(&info);
  rgb->resize(size_t(*w) * size_t(*h) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb->data() + size_t(info.output_scanline) * size_t(*w) * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (err.damaged) {
    std::snprintf(message, JMSG_LENGTH_MAX, "damaged data (%.150s)", err.message);
    return false;
  }
  return true;
}

}  // namespace

// libjpeg decodes a file without its end marker with a warning, which DecodeJpeg refuses as damaged;
// the marker may be followed by padding, which libjpeg never reads.
bool ImageCodecs::CheckJpeg(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  char message[JMSG_LENGTH_MAX];
  if (!DecodeJpegRows(data, size, nullptr, width, height, message)) {
    *error = std::string("jpeg: ") + message;
    return false;
  }
  for (size_t i = size; i >= 4; i--)
    if (data[i - 2] == 0xff && data[i - 1] == 0xd9) return true;
  *error = "jpeg: the file ends before its end marker";
  return false;
}

bool ImageCodecs::DecodeJpeg(const uint8_t* data, size_t size, Image* out, std::string* error) {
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

}  // namespace eng
