// Writes a screenshot: PNG (uncompressed, no library needed) or BMP, chosen by the file's ending.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace window {

enum class ImageFormat { png, bmp, unknown };
ImageFormat image_format_for(const std::filesystem::path& file);

// `rgb` holds rows from the top, 3 bytes a pixel. Returns an empty text on success, else why not.
std::string write_image(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgb);

// PNG bytes of the image: zlib stored blocks, so any reader opens it.
std::vector<std::uint8_t> encode_png(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace window
