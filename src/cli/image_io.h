// Images through Allegro's image addon on memory bitmaps only: the tile-set
// loaded as the editor loads it (the mask colour made transparent), pictures
// saved as PNG, and the "?" glyph of the map view drawn by the TTF addon in
// memory. Allegro is started without a display, so none of this needs X.
#pragma once

#include "model/map_format.h"
#include "picture/map_picture.h"

#include <cstdint>
#include <string>
#include <vector>

// Pixels in straight (not premultiplied) alpha, pack_rgba words, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// Every image is opened as a file the program did not write (never waited on,
// refused unless regular and within max_image_file_bytes) and its header's
// size checked against the editor's limits (model/image_probe.h) before it is
// decoded. `fault`, when given, then says what is wrong after the file's name:
// "is not a regular file (...)", "is 20000 x 20000 pixels; the editor reads ...".

// The width and height from the image's header, without decoding it; false with the fault otherwise.
bool image_header_size(const std::string& name, int& width, int& height, std::string* fault = nullptr);
// False when the file cannot be opened, is refused or cannot be decoded.
bool load_tileset_picture(const std::string& name, Picture& out, std::string* fault = nullptr);
// Any image file as it is, no colour made transparent; false as for load_tileset_picture.
bool load_picture(const std::string& name, Picture& out, std::string* fault = nullptr);
// `picture` as the bytes of a PNG file (eight-bit RGBA).
std::string png_bytes(const Picture& picture);
// Writes `picture` as PNG to `path` through a temporary; fails with a message otherwise.
void save_png(const std::string& path, const Picture& picture);
// A PNG file written row by row as the rows are made, so that no picture of
// any size needs to be held whole: premultiplied pixels (unpremultiplied on
// the way), through a temporary that finish renames into place. Fails with a
// message when the file cannot be written; a writer dropped unfinished
// removes its temporary.
class PngRows {
public:
    PngRows(const std::string& path, long long width, long long height);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;
    void add(const std::uint32_t* premultiplied_row);
    void finish();

private:
    struct Writer;
    std::string path_, temporary_;
    Writer* writer_ = nullptr;
    std::vector<std::uint32_t> row_;
};
// The largest side of a PNG picture.
constexpr long long max_png_side = 0x7fffffffLL;

// The "?" the map view puts on an empty layer-1 cell of a tw x th tile, drawn
// with the TrueType font file at the size the editor uses; false when the font cannot be loaded.
bool question_mark_glyph(const std::string& font_file, int tw, int th, GlyphMask& out);

// The pixels a map picture draws its tiles from, premultiplied: the image at
// `path` when the map names one (`named`), otherwise the one-tile placeholder
// the editor makes. False when the named image cannot be opened or decoded.
bool tileset_pixels(bool named, const std::string& path, const MapSize& size, PixelSource& out,
                    std::string* fault = nullptr);
// `layout` composed at out_width x out_height (box-shrunk when that is smaller),
// in straight alpha.
Picture compose_picture(const MapPictureSpec& layout, int out_width, int out_height);
// The same written to a PNG file row by row as they are made.
void compose_picture_to_png(const MapPictureSpec& layout, long long out_width, long long out_height,
                            const std::string& path);
