// Unusual files for the tests. The images start from a real PNG written by
// write_tileset, so that only the one fault named differs from a good file.
#include "unusual_files.h"

#include "harness.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace harness {

namespace {

// A kind, given as a plain string, selects how one file is made: special files through system
// calls, broken PNGs by altering the bytes of a good one, the BMP from hand-built headers. The
// lists supply kinds to parameterised tests, and their strings must equal those compared in
// make_unusual_file. Kinds outside the lists can be accepted too, as "text, not a picture" is.
std::string read_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// Low byte first: 16384 becomes 00 40 00 00.
std::string le32(unsigned v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The source is removed again, so only the requested file stays in the directory.
std::string real_png() {
    write_tileset("unusual-source.png", 32, 32, 4, 4);
    std::string bytes = read_bytes("unusual-source.png");
    fs::remove("unusual-source.png");
    return bytes;
}

}  // namespace

const std::vector<std::string>& non_regular_kinds() {
    static const std::vector<std::string> kinds = {"fifo", "directory", "dangling link", "link to /dev/zero"};
    return kinds;
}

const std::vector<std::string>& undecodable_image_kinds() {
    static const std::vector<std::string> kinds = {"png cut in half", "png with a damaged IDAT",
                                                   "bmp claiming 16384 x 16384", "png claiming 16384 x 16384"};
    return kinds;
}

void make_unusual_file(const std::string& kind, const std::string& name) {
    if (kind == "fifo") {
        if (::mkfifo(name.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    } else if (kind == "directory") {
        fs::create_directory(name);
    } else if (kind == "dangling link") {
        // The target is looked up beside the link, so name should be a bare file name.
        fs::create_symlink("nowhere-" + name, name);
    } else if (kind == "link to /dev/zero") {
        // Reading through this link never reaches an end of file.
        fs::create_symlink("/dev/zero", name);
    } else if (kind == "text, not a picture") {
        write_bytes(name, "this is text, not a picture");
    } else if (kind == "png cut in half") {
        std::string png = real_png();
        write_bytes(name, png.substr(0, png.size() / 2));
    } else if (kind == "png with a damaged IDAT") {
        // Every chunk length stays right, so only the decoder can find the fault.
        std::string png = real_png();
        std::size_t idat = png.find("IDAT");
        if (idat == std::string::npos || idat + 40 > png.size()) throw std::runtime_error("no IDAT");
        // The chunk's data starts at idat + 4, so its first four bytes, with the zlib header, stay
        // intact and the next 32 all change.
        for (std::size_t i = idat + 8; i < idat + 40; ++i) png[i] = static_cast<char>(png[i] ^ 0x5a);
        write_bytes(name, png);
    } else if (kind == "bmp claiming 16384 x 16384") {
        // 154 bytes: the file and info headers of a 24-bit image, then 100 bytes of pixels.
        std::string info =
            le32(40) + le32(16384) + le32(16384) + std::string("\x01\x00\x18\x00", 4) + le32(0) + std::string(20, '\0');
        // Pixels start at 54, after headers of 14 and 40 bytes, and 54 + 100 gives the stated 154.
        // The claimed size would need 805306368 bytes of pixels.
        write_bytes(name, "BM" + le32(154) + le32(0) + le32(54) + info + std::string(100, '\x40'));
    } else if (kind == "png claiming 16384 x 16384") {
        std::string png = real_png();
        // Offset 16 follows the 8-byte signature and the chunk's length and type. PNG numbers are
        // high byte first, and the explicit length 8 keeps the zero bytes from ending the string.
        png.replace(16, 8, std::string("\x00\x00\x40\x00\x00\x00\x40\x00", 8));  // IHDR width and height
        write_bytes(name, png);
    } else {
        throw std::runtime_error("unknown kind of file: " + kind);
    }
}

// Test names may hold only letters, digits and underscores: "link to /dev/zero" becomes
// "link_to__dev_zero". Kinds that differ only in punctuation would collide.
std::string kind_param_name(const testing::TestParamInfo<std::string>& kind) {
    std::string name;
    for (char c : kind.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace harness
