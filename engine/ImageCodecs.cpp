// The desktop decoders: PNG through libpng's simplified API, JPEG through libjpeg.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "engine/ImageCodecs.h"

namespace eng {

// libpng's simplified API reports errors by result, without longjmp through our frames.
bool ImageCodecs::DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error) {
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

}  // namespace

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
