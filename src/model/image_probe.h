// Sizing up a tile-set image from its header before anything decodes it: the
// format from its first bytes, the size its header claims, and whether the
// file is long enough for what the header says. Pure code over bytes, and
// one reader over an open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

constexpr std::int64_t max_image_side = 16384;
constexpr std::int64_t max_image_pixels = std::int64_t{64} << 20;  // 67,108,864 (16384 x 4096)

enum class ImageFormat { unknown, png, bmp, pcx, jpeg };

enum class ImageVerdict {
    fits,            // may be decoded
    unknown_format,  // none of PNG, BMP, PCX, JPEG
    damaged,         // header unreadable, or the file ends before what the header promises
    too_large,       // more than max_image_side on a side or max_image_pixels in all
};

struct ImageCheck {
    ImageFormat format = ImageFormat::unknown;
    ImageVerdict verdict = ImageVerdict::unknown_format;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Reads up to `count` bytes at `offset` into `out` and gives how many it read
// (fewer only at the end of the file).
using ReadAt = std::function<std::size_t(std::uint64_t offset, unsigned char* out, std::size_t count)>;

// Checks an image file of `file_size` bytes. PNG: the IHDR size, and a chunk
// chain that reaches IEND inside the file with image data before it. BMP: the
// info header's size, and for uncompressed pixels a file that holds all rows.
// PCX: the window of its header. JPEG: the size of its first frame header.
ImageCheck check_image(const ReadAt& read_at, std::uint64_t file_size);

// The same over an open file, read with pread (its offset is left alone).
ImageCheck check_image_descriptor(int fd);

// Why an image that does not fit is refused, after its name: "is 20000 x 20000
// pixels; the editor reads images of at most 16384 pixels a side and 67108864
// pixels in all". Empty for one that fits.
std::string image_check_fault(const ImageCheck& check);

// The same over bytes in memory.
ImageCheck check_image_bytes(std::string_view bytes);

// Whether a width and height lie within the limits.
constexpr bool image_size_fits(std::int64_t width, std::int64_t height) {
    return width <= max_image_side && height <= max_image_side && width * height <= max_image_pixels;
}
