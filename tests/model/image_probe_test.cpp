// Sizing up images from their headers: tiny hand-made headers of each format,
// the size limits on a side and in all, and files shorter than their headers say.
#include "model/image_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The braces pick the string constructor that takes a list of characters, so the result holds
// exactly four bytes, zeros included. The highest byte comes first, as PNG stores its numbers: 40
// becomes 00 00 00 28.
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Bits above the low 16 are dropped, so a caller's value has to lie in 0 to 65535 to be stored
// unchanged. BMP and PCX put the low byte first.
std::string le16(std::uint32_t v) { return {char(v), char(v >> 8)}; }
std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The length counts the data alone, while type, length and CRC add 12 bytes more: an empty IEND is
// 12 bytes long. The type arrives as a C string, so it must be four characters without a zero.
std::string png_chunk(const char* type, const std::string& data) {
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + std::string(4, '\0');  // CRC not checked
}
const std::string png_signature("\x89PNG\r\n\x1a\n", 8);
// The data is 4 + 4 + 5 = 13 bytes. The count 5 is needed because the literal holds zero bytes, at
// which a plain C string would end. Signature and chunk together take 33 bytes, which is where the
// cut cases below start from.
std::string png_ihdr(std::uint32_t w, std::uint32_t h) {
    return png_signature + png_chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5));
}
std::string png(std::uint32_t w, std::uint32_t h) {
    return png_ihdr(w, h) + png_chunk("IDAT", "zlib data") + png_chunk("IEND", "");
}

// BITMAPFILEHEADER + BITMAPINFOHEADER, uncompressed unless said, and `pixel_bytes` bytes of pixels.
std::string bmp(std::int32_t w, std::int32_t h, int bits, std::size_t pixel_bytes, std::uint32_t compression = 0) {
    // The fields add up to the 40 bytes that the first one announces. A negative height goes
    // through the unsigned cast as two's complement, which is how a top-down bitmap is marked.
    std::string info = le32(40) + le32(static_cast<std::uint32_t>(w)) + le32(static_cast<std::uint32_t>(h)) + le16(1) +
                       le16(bits) + le32(compression) + std::string(20, '\0');
    // 54 is the 14 bytes of file header plus the 40 of info header. It serves both in the total
    // size and as the offset at which the pixels begin.
    std::string file = "BM" + le32(static_cast<std::uint32_t>(54 + pixel_bytes)) + le32(0) + le32(54) + info;
    return file + std::string(pixel_bytes, '\0');
}

// The window's corners are inclusive, so a width is xmax - xmin + 1: 0 to 59 gives 60, and 10 to 5
// gives -4. The twelve bytes of fields are padded to the format's fixed 128-byte header before the
// data.
std::string pcx(int xmin, int ymin, int xmax, int ymax) {
    std::string h = std::string("\x0a\x05\x01\x08", 4) + le16(xmin) + le16(ymin) + le16(xmax) + le16(ymax);
    return h + std::string(128 - h.size(), '\0') + "rle data";
}

// The length 0x0011 is 17: two bytes for itself, one of precision, four of size and ten of
// component data. Height is stored ahead of width, the reverse of the argument order.
std::string jpeg_frame(char marker, int w, int h) {
    return std::string("\xff", 1) + marker + std::string("\x00\x11\x08", 3) + char(h >> 8) + char(h) + char(w >> 8) +
           char(w) + std::string(10, '\x01');
}
const std::string jpeg_start("\xff\xd8", 2);
// APP0: marker, length 16 (counting itself), "JFIF\0" and nine bytes of fields.
const std::string jpeg_app0 = std::string("\xff\xe0\x00\x10JFIF", 8) + std::string(10, '\0');

struct Case {
    const char* what;
    std::string bytes;
    ImageFormat format;
    ImageVerdict verdict;
    // Signed 64-bit fields hold both extremes of the table: a PNG side of 0xffffffff and the -4 of
    // a PCX window turned around.
    std::int64_t width, height;
};

}  // namespace

// Sizes are compared for damaged files too, so whatever was read before the fault must still be
// reported, and 0 x 0 when the header itself could not be read.
TEST(ImageProbe, SizesAndVerdictsOfHandMadeHeaders) {
    using F = ImageFormat;
    using V = ImageVerdict;
    std::string bmp_154 = bmp(16384, 16384, 24, 100);
    // 54 bytes of headers and 100 of pixels. The case names rely on this length, so a change to
    // the helper stops the test here.
    ASSERT_EQ(bmp_154.size(), 154u);
    // The size limits are judged before the pixel bytes: 16384 x 16384 in 154 bytes is too_large,
    // while 4000 x 4000 is within the limits and is damaged for lack of its 48,000,000 bytes. BMP
    // rows are padded to four bytes, so two pixels of 24 bits take 8 rather than 6, and 2 x 2
    // needs 16. The PNG cut at 40 bytes ends 7 bytes into the IDAT chunk, before its type is
    // complete.
    const Case cases[] = {
        {"small png", png(40, 20), F::png, V::fits, 40, 20},
        {"png at the side limit", png(16384, 4096), F::png, V::fits, 16384, 4096},
        {"png one pixel too wide", png(16385, 1), F::png, V::too_large, 16385, 1},
        {"png one pixel too tall", png(1, 16385), F::png, V::too_large, 1, 16385},
        {"png 16384 square", png(16384, 16384), F::png, V::too_large, 16384, 16384},
        {"png over 64 M pixels", png(8193, 8192), F::png, V::too_large, 8193, 8192},
        {"png of 4 G pixels claimed", png(0xffffffffu, 0xffffffffu), F::png, V::too_large, 0xffffffffLL, 0xffffffffLL},
        {"png of no width", png(0, 5), F::png, V::damaged, 0, 5},
        {"png cut after IHDR", png_ihdr(40, 20), F::png, V::damaged, 40, 20},
        {"png cut inside IDAT", png(40, 20).substr(0, 40), F::png, V::damaged, 40, 20},
        {"png cut before IEND's CRC", png(40, 20).substr(0, png(40, 20).size() - 1), F::png, V::damaged, 40, 20},
        {"png without image data", png_ihdr(40, 20) + png_chunk("IEND", ""), F::png, V::damaged, 40, 20},
        {"png whose first chunk is not IHDR", png_signature + png_chunk("IDAT", "x"), F::png, V::damaged, 0, 0},
        {"bmp 2 x 2 of 24 bits, whole", bmp(2, 2, 24, 16), F::bmp, V::fits, 2, 2},
        {"bmp 2 x 2 of 24 bits, a byte short", bmp(2, 2, 24, 15), F::bmp, V::damaged, 2, 2},
        {"bmp stored top-down", bmp(3, -2, 8, 8), F::bmp, V::fits, 3, 2},
        {"bmp of 154 bytes claiming 16384 x 16384", bmp_154, F::bmp, V::too_large, 16384, 16384},
        {"bmp of 154 bytes claiming 4000 x 4000", bmp(4000, 4000, 24, 100), F::bmp, V::damaged, 4000, 4000},
        {"rle bmp is not measured", bmp(4000, 4000, 8, 100, 1), F::bmp, V::fits, 4000, 4000},
        {"bmp of no width", bmp(0, 4, 24, 0), F::bmp, V::damaged, 0, 4},
        {"bmp header cut short", bmp(2, 2, 24, 16).substr(0, 30), F::bmp, V::damaged, 0, 0},
        {"pcx 60 x 40", pcx(0, 0, 59, 39), F::pcx, V::fits, 60, 40},
        {"pcx with an offset window", pcx(10, 20, 19, 29), F::pcx, V::fits, 10, 10},
        {"pcx of 65536 on a side", pcx(0, 0, 65535, 0), F::pcx, V::too_large, 65536, 1},
        {"pcx whose window is upside down", pcx(10, 0, 5, 5), F::pcx, V::damaged, -4, 6},
        {"pcx header cut short", pcx(0, 0, 59, 39).substr(0, 100), F::pcx, V::damaged, 0, 0},
        {"jpeg after an APP0 segment", jpeg_start + jpeg_app0 + jpeg_frame('\xc0', 640, 480), F::jpeg, V::fits, 640,
         480},
        {"progressive jpeg", jpeg_start + jpeg_frame('\xc2', 64, 32), F::jpeg, V::fits, 64, 32},
        {"jpeg with fill bytes", jpeg_start + "\xff\xff" + jpeg_frame('\xc1', 8, 8), F::jpeg, V::fits, 8, 8},
        {"jpeg of 20000 x 10", jpeg_start + jpeg_frame('\xc0', 20000, 10), F::jpeg, V::too_large, 20000, 10},
        {"jpeg whose frame height comes later", jpeg_start + jpeg_frame('\xc0', 64, 0), F::jpeg, V::damaged, 64, 0},
        {"jpeg with scan data before a frame", jpeg_start + std::string("\xff\xda\x00\x02", 4), F::jpeg, V::damaged, 0,
         0},
        {"jpeg cut inside a segment", jpeg_start + jpeg_app0.substr(0, 8), F::jpeg, V::damaged, 0, 0},
        {"a Huffman table is no frame", jpeg_start + std::string("\xff\xc4\x00\x02", 4) + jpeg_frame('\xc0', 5, 6),
         F::jpeg, V::fits, 5, 6},
        {"text", "this is text, not a picture", F::unknown, V::unknown_format, 0, 0},
        {"gif", "GIF89a\x10\x00\x10\x00", F::unknown, V::unknown_format, 0, 0},
        {"empty file", "", F::unknown, V::unknown_format, 0, 0},
    };
    for (const Case& c : cases) {
        ImageCheck check = check_image_bytes(c.bytes);
        EXPECT_EQ(check.format, c.format) << c.what;
        EXPECT_EQ(check.verdict, c.verdict) << c.what;
        EXPECT_EQ(check.width, c.width) << c.what;
        EXPECT_EQ(check.height, c.height) << c.what;
    }
}

// The probe reads only what it needs: a PNG's chunk chain is walked by its
// lengths, so a large IDAT costs one jump, never a read of its bytes.
TEST(ImageProbe, ReadsOnlyHeadersAndChunkLengths) {
    // The real bytes stop after the IDAT's length and type, at 33 + 8 = 41. The 50,000,000 bytes
    // announced exist just as a number.
    std::string file = png_ihdr(100, 100) + be32(50'000'000) + "IDAT";
    std::uint64_t size = file.size() + 50'000'000 + 4 + 12;  // the IDAT's data and CRC, then IEND
    std::size_t bytes_read = 0;
    ReadAt read_at = [&](std::uint64_t offset, unsigned char* out, std::size_t count) -> std::size_t {
        // Requested bytes are counted, so one large read would show in the total even though the
        // content is made up.
        bytes_read += count;
        std::string iend = png_chunk("IEND", "");
        // Three regions answer a read: the real header bytes, zeros for the IDAT's data and CRC,
        // and the IEND chunk in the last 12 bytes. Offsets must stay below size, since iend has
        // nothing beyond its 12 bytes.
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t at = offset + i;
            if (at < file.size())
                out[i] = static_cast<unsigned char>(file[at]);
            else if (at >= size - 12)
                out[i] = static_cast<unsigned char>(iend[at - (size - 12)]);
            else
                out[i] = 0;
        }
        return count;
    };
    ImageCheck check = check_image(read_at, size);
    EXPECT_EQ(check.verdict, ImageVerdict::fits);
    // Signature and IHDR chunk, the IDAT's length and type, and the IEND chunk come to 33 + 8 + 12
    // = 53 bytes, so the bound leaves some room for reading a part twice.
    EXPECT_LT(bytes_read, 100u);
}

TEST(ImageProbe, SizeLimits) {
    // 16384 x 4096 and 8192 x 8192 are both 67,108,864 pixels, exactly the limit on the total. One
    // row more on the first adds 16384 and fails, while 16385 x 1 has few pixels and fails on its
    // side.
    EXPECT_TRUE(image_size_fits(16384, 4096));
    EXPECT_TRUE(image_size_fits(8192, 8192));
    EXPECT_FALSE(image_size_fits(16384, 4097));
    EXPECT_FALSE(image_size_fits(16385, 1));
    EXPECT_FALSE(image_size_fits(1, 16385));
}
