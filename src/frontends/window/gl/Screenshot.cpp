// Screenshots as PNG (stored deflate blocks, CRC-32 and Adler-32) or as BMP through SDL.
#include "frontends/window/gl/Screenshot.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>

namespace window {

namespace {

// Turns rows of RGB pixels into an image file, with the format chosen by the file's ending. For
// PNG the whole file is built in memory: the rows get a filter byte each, are wrapped in a zlib
// stream of uncompressed blocks, and go out as chunks that carry a checksum from the table here.
// BMP is left to SDL. Failures come back as text, and an empty text means the file was written.
const std::array<std::uint32_t, 256>& crc_table() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// The inversions on entry and exit cancel out between calls, so passing an earlier result as crc
// continues that checksum over more bytes.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = crc_table()[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
  return ~crc;
}

// Highest byte first, as PNG and the zlib trailer want: 258 gives 0, 0, 1, 2.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  // The length counts the data alone, while the checksum below also covers the four type letters;
  // start therefore marks the place just after the length.
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

// Case does not matter, so "Shot.PNG" is a PNG. A file named just ".png" has no extension for
// std::filesystem and comes out as unknown.
ImageFormat image_format_for(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".png") return ImageFormat::png;
  if (ext == ".bmp") return ImageFormat::bmp;
  return ImageFormat::unknown;
}

// rgb must hold at least width * height * 3 bytes; the size is not checked here.
std::vector<std::uint8_t> encode_png(int width, int height, const std::vector<std::uint8_t>& rgb) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  // Each scanline starts with filter type 0 (none).
  std::vector<std::uint8_t> raw;
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
               rgb.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y + 1)));
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  // Adler-32 runs over the uncompressed rows, filter bytes included, and not over the block
  // headers.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521u;
    b = (b + a) % 65521u;
  }
  // A stored block holds at most 65535 bytes. A 100x300 image has 301 * 300 = 90300 raw bytes,
  // hence blocks of 65535 and 24765. The test for pos == 0 lets empty input through once, since
  // the stream needs a final block.
  for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    // Length and its complement, low byte first: 24765 is 0x60bd, written as bd 60 42 9f.
    z.push_back(static_cast<std::uint8_t>(n & 0xffu));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n & 0xffu));
    z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xffu));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    if (last) break;
  }
  put32(z, (b << 16) | a);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, static_cast<std::uint32_t>(width));
  put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter choice, no interlace
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

std::string write_image(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgb) {
  switch (image_format_for(file)) {
    case ImageFormat::png: {
      const auto bytes = encode_png(width, height, rgb);
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      // Closed before the test, so an error met while flushing the last buffered bytes is reported
      // too.
      out.close();
      if (!out) return "cannot write " + file.string();
      return {};
    }
    case ImageFormat::bmp: {
      // The surface borrows the pixels without copying, so rgb must outlive it. The cast is there
      // only because SDL takes a non-const pointer; saving just reads them.
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgb.data()), width, height, 24,
                                                          width * 3, SDL_PIXELFORMAT_RGB24);
      if (!s) return std::string("cannot make the image: ") + SDL_GetError();
      const int rc = SDL_SaveBMP(s, file.c_str());
      SDL_FreeSurface(s);
      if (rc != 0) return "cannot write " + file.string() + ": " + SDL_GetError();
      return {};
    }
    case ImageFormat::unknown: break;
  }
  return "a screenshot file ends in .png or .bmp: " + file.string();
}

}  // namespace window
