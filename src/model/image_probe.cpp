// The header checks of the four tile-set formats. Each walks only as far as
// it needs: PNG's chunk chain (lengths only), a BMP header, the 128-byte PCX
// header, JPEG markers up to the first frame header.
#include "model/image_probe.h"

#include "model/file_calls.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes around the letters show up common transfer damage: a text-mode copy alters the CR LF
// or the lone LF, and the match in check_image then fails.
constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Chains longer than this are refused rather than walked: no real tile-set has them.
constexpr int max_png_chunks = 200000;
// Fill bytes and markers without a length use up this count too, so it bounds the reads that
// check_jpeg makes, not only the true segments.
constexpr int max_jpeg_segments = 10000;

std::uint32_t be16(const unsigned char* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t le16(const unsigned char* p) { return std::uint32_t{p[1]} << 8 | p[0]; }
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// A short read counts as failure, though the bytes that did arrive are already in the buffer, so
// callers must not use it after false.
bool read_exact(const ReadAt& read_at, std::uint64_t offset, unsigned char* out, std::size_t count) {
    return read_at(offset, out, count) == count;
}

// The test for zero or negative sizes must come first, because image_size_fits only checks upper
// limits and would let a negative width through.
ImageCheck sized(ImageFormat format, std::int64_t width, std::int64_t height) {
    ImageCheck check{format, ImageVerdict::fits, width, height};
    if (width <= 0 || height <= 0)
        check.verdict = ImageVerdict::damaged;
    else if (!image_size_fits(width, height))
        check.verdict = ImageVerdict::too_large;
    return check;
}

// Passing the check made so far keeps the size the header claimed in the result; without it the
// size stays 0 x 0.
ImageCheck damaged(ImageFormat format, ImageCheck check = {}) {
    check.format = format;
    check.verdict = ImageVerdict::damaged;
    return check;
}

ImageCheck check_png(const ReadAt& read_at, std::uint64_t file_size) {
    unsigned char ihdr[16];
    // IHDR must be the first chunk, right after the 8-byte signature. The 16 bytes are its length,
    // its type, then width and height, four bytes each.
    if (!read_exact(read_at, 8, ihdr, sizeof ihdr) || be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return damaged(ImageFormat::png);
    ImageCheck check = sized(ImageFormat::png, be32(ihdr + 8), be32(ihdr + 12));
    if (check.verdict != ImageVerdict::fits) return check;
    // Every chunk: 4 bytes length, 4 bytes type, the data, 4 bytes CRC.
    std::uint64_t offset = 8;
    bool image_data = false;
    // The walk starts again at IHDR and reads only chunk heads; data and CRC values are not looked
    // at. IHDR with its 13 data bytes moves the offset from 8 to 33, and an IDAT of 100 bytes
    // there would move it on to 145.
    for (int chunks = 0; chunks < max_png_chunks; ++chunks) {
        unsigned char head[8];
        if (offset + 12 > file_size || !read_exact(read_at, offset, head, sizeof head))
            return damaged(ImageFormat::png, check);
        std::uint32_t length = be32(head);
        // PNG limits a chunk length to 31 bits.
        if (length > 0x7fffffffu) return damaged(ImageFormat::png, check);
        offset += 12 + std::uint64_t{length};
        // The offset already lies past this chunk's CRC, so an IEND cut off before its end is
        // damaged as well.
        if (offset > file_size) return damaged(ImageFormat::png, check);
        if (std::memcmp(head + 4, "IDAT", 4) == 0) image_data = true;
        if (std::memcmp(head + 4, "IEND", 4) == 0) return image_data ? check : damaged(ImageFormat::png, check);
    }
    return damaged(ImageFormat::png, check);
}

ImageCheck check_bmp(const ReadAt& read_at, std::uint64_t file_size) {
    unsigned char h[34] = {};
    std::size_t got = read_at(0, h, sizeof h);
    // 26 bytes are the 14-byte file header plus the 12-byte core header, the shortest form
    // accepted below.
    if (got < 26) return damaged(ImageFormat::bmp);
    std::uint32_t pixels_at = le32(h + 10);
    std::uint32_t info_size = le32(h + 14);
    std::int64_t width, height;
    std::uint32_t bits, compression;
    if (info_size == 12) {  // the old core header: 16-bit sizes, never compressed
        width = le16(h + 18);
        height = le16(h + 20);
        bits = le16(h + 24);
        compression = 0;
    } else if (info_size >= 40 && got == sizeof h) {
        // Sizes are signed here. A negative width stays negative and sized reports it as damaged.
        width = static_cast<std::int32_t>(le32(h + 18));
        height = static_cast<std::int32_t>(le32(h + 22));
        // The 64-bit type lets even the lowest 32-bit value be negated without overflow.
        if (height < 0) height = -height;  // rows stored top-down
        bits = le16(h + 28);
        compression = le32(h + 30);
    } else {
        return damaged(ImageFormat::bmp);
    }
    ImageCheck check = sized(ImageFormat::bmp, width, height);
    if (check.verdict != ImageVerdict::fits) return check;
    // Uncompressed rows (plain, or with bit-field masks) have a fixed length:
    // each padded to four bytes.
    if (compression == 0 || compression == 3 || compression == 6) {
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return damaged(ImageFormat::bmp, check);
        // Rounds the row's bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240
        // + 31) / 32 gives 8 words, so 32 bytes. The size limits checked above keep these products
        // far from overflow.
        std::uint64_t row_bytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
        if (std::uint64_t{pixels_at} + row_bytes * static_cast<std::uint64_t>(height) > file_size)
            return damaged(ImageFormat::bmp, check);
    }
    return check;
}

ImageCheck check_pcx(const ReadAt& read_at) {
    unsigned char h[12];
    if (!read_exact(read_at, 0, h, sizeof h)) return damaged(ImageFormat::pcx);
    // The window's corners are inclusive, so 0 to 319 makes 320 pixels. Corners in the wrong order
    // give zero or less, which sized turns into damaged.
    std::int64_t width = std::int64_t{le16(h + 8)} - le16(h + 4) + 1;
    std::int64_t height = std::int64_t{le16(h + 10)} - le16(h + 6) + 1;
    unsigned char rest[1];
    if (!read_exact(read_at, 127, rest, 1)) return damaged(ImageFormat::pcx);  // the header is 128 bytes
    return sized(ImageFormat::pcx, width, height);
}

// The three values left out lie in the frame range but mark Huffman tables, a reserved extension
// and arithmetic coding conditions.
bool is_jpeg_frame_marker(unsigned marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

ImageCheck check_jpeg(const ReadAt& read_at, std::uint64_t file_size) {
    std::uint64_t offset = 2;
    for (int segments = 0; segments < max_jpeg_segments; ++segments) {
        unsigned char m[2];
        if (!read_exact(read_at, offset, m, 2) || m[0] != 0xff) return damaged(ImageFormat::jpeg);
        if (m[1] == 0xff) {  // fill byte before a marker
            // Steps one byte only, since the second 0xff may itself be the lead byte of the real
            // marker.
            offset += 1;
            continue;
        }
        if (m[1] == 0x01 || (m[1] >= 0xd0 && m[1] <= 0xd8)) {  // markers without a length
            offset += 2;
            continue;
        }
        if (m[1] == 0xd9 || m[1] == 0xda) return damaged(ImageFormat::jpeg);  // image data before any frame
        unsigned char s[7];
        // A frame header is read as far as its width: length, one byte of sample precision,
        // height, width. Other segments need just the two length bytes.
        if (!read_exact(read_at, offset + 2, s, is_jpeg_frame_marker(m[1]) ? 7 : 2)) return damaged(ImageFormat::jpeg);
        std::uint32_t length = be16(s);
        if (length < 2) return damaged(ImageFormat::jpeg);
        if (is_jpeg_frame_marker(m[1])) {
            // 8 bytes are the fixed part of a frame header: the seven read above and the component
            // count.
            if (length < 8) return damaged(ImageFormat::jpeg);
            // JPEG stores the height before the width, hence the swapped offsets.
            return sized(ImageFormat::jpeg, be16(s + 5), be16(s + 3));
        }
        // The length counts its own two bytes but not the marker's. A segment of length 16 at
        // offset 2 puts the next marker at 20.
        offset += 2 + length;
        if (offset >= file_size) return damaged(ImageFormat::jpeg);
    }
    return damaged(ImageFormat::jpeg);
}

}  // namespace

ImageCheck check_image(const ReadAt& read_at, std::uint64_t file_size) {
    unsigned char magic[8] = {};
    std::size_t got = read_at(0, magic, sizeof magic);
    if (got == 8 && std::memcmp(magic, png_signature, 8) == 0) return check_png(read_at, file_size);
    if (got >= 2 && magic[0] == 'B' && magic[1] == 'M') return check_bmp(read_at, file_size);
    // The third byte must already open the next marker, which is where check_jpeg starts, at
    // offset 2.
    if (got >= 3 && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff) return check_jpeg(read_at, file_size);
    if (got >= 3 && magic[0] == 0x0a && magic[2] == 1) return check_pcx(read_at);
    return {};
}

ImageCheck check_image_bytes(std::string_view bytes) {
    ReadAt read_at = [bytes](std::uint64_t offset, unsigned char* out, std::size_t count) -> std::size_t {
        // Keeps the unsigned subtraction below from wrapping round for an offset past the end.
        if (offset >= bytes.size()) return 0;
        std::size_t n = std::min<std::uint64_t>(count, bytes.size() - offset);
        std::memcpy(out, bytes.data() + offset, n);
        return n;
    };
    return check_image(read_at, bytes.size());
}

ImageCheck check_image_descriptor(int fd) {
    struct stat st;
    if (file_calls.fstat(fd, &st) != 0) return {};
    ReadAt read_at = [fd](std::uint64_t offset, unsigned char* out, std::size_t count) -> std::size_t {
        std::size_t have = 0;
        while (have < count) {
            // pread may return fewer bytes than asked for, so the loop goes on until the count is
            // met, the file ends or a real error comes. An error looks like the end of the file to
            // the checks.
            ssize_t n = ::pread(fd, out + have, count - have, static_cast<off_t>(offset + have));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        return have;
    };
    return check_image(read_at, static_cast<std::uint64_t>(st.st_size));
}

std::string image_check_fault(const ImageCheck& check) {
    switch (check.verdict) {
        case ImageVerdict::fits: return "";
        case ImageVerdict::unknown_format: return "cannot be decoded: it is not a PNG, BMP, PCX or JPEG image";
        case ImageVerdict::damaged:
            return "cannot be decoded: its header is unreadable or the file ends before its pixels";
        // Leaves the switch for the message below, the one verdict that needs the sizes in its
        // text.
        case ImageVerdict::too_large: break;
    }
    return "is " + std::to_string(check.width) + " x " + std::to_string(check.height) +
           " pixels; the editor reads images of at most " + std::to_string(max_image_side) + " pixels a side and " +
           std::to_string(max_image_pixels) + " pixels in all";
}
