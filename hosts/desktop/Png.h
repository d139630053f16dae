// PNG writing for screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// Writes RGBA8 rows top-down; false with a message when the file cannot be written.
[[nodiscard]] bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                            std::string* error);

}  // namespace desktop
