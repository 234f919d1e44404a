// A whole page of the map as one picture, composed on the CPU from the
// map view's pixel passes: either the layers' tiles alone, or the picture
// the editor's map view shows (markers, outlines, dimming) for the whole map.
// Composed band by band and handed on row by row, so a large map never needs
// its full-size picture in memory; a box filter shrinks it on the way.
#pragma once

#include "picture/map_view_pixels.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The "?" of an empty layer-1 cell as coverage levels, placed relative to the
// cell's corner (x0, y0).
struct GlyphMask {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> coverage;
};
// The glyph drawn white on a transparent w x h picture (straight or
// premultiplied pixels, pack_rgba words) with `margin` pixels of room all
// round the cell: the box of its non-transparent pixels as coverage levels,
// placed relative to the cell's corner; empty when nothing was drawn.
GlyphMask glyph_mask_of(const std::vector<std::uint32_t>& pixels, int w, int h, int margin);

// Cells narrower or lower than 20 pixels cannot hold the 20-pixel font's "?":
// they show a small pixel "?" instead, five by six pixels scaled by a whole
// factor to fit, centred in the tile area (columns and rows 2..size-1).
constexpr bool small_marker_cell(int tile_w, int tile_h) { return tile_w < 20 || tile_h < 20; }
GlyphMask small_question_mark(int tile_w, int tile_h);

struct MapPictureSpec {
    int tile_width = 0, tile_height = 0;
    int map_cols = 0, map_rows = 0;
    std::function<std::int32_t(int layer, int row, int column)> cell;
    const PixelSource* tileset = nullptr;  // the whole image, premultiplied
    bool layer_drawn[3] = {true, true, true};
    // The map view's picture with `active_layer` active (0: the highest drawn
    // layer); without, the drawn layers' tiles over a transparent picture.
    bool view = false;
    int active_layer = 0;
    const GlyphMask* glyph = nullptr;  // view only; no "?" without it
    // View only: layers hidden from the view, which keep their place and
    // their dims but none of their own pixels (for layer 1: tiles, markers and
    // outlines), as the editor hides them.
    bool hidden[3] = {false, false, false};
    // Whether every tile-set pixel is opaque or fully transparent with no colour
    // (copy_or_nothing_pixels): tiles are then copied where opaque, not blended,
    // which gives the same pixels sooner.
    bool tiles_copy_or_nothing = false;
    // View only: whether a cell whose tiles have only opaque or clear pixels
    // has its layers drawn in one pass (the same pixels, sooner).
    bool layers_at_once = true;
};

int picture_width(const MapPictureSpec& layout);
int picture_height(const MapPictureSpec& layout);

// Calls `row` for every row of the picture from the top, with its
// premultiplied pixels (picture_width of them).
void compose_map_picture(const MapPictureSpec& layout, const std::function<void(const std::uint32_t*)>& row);

// The part of the map view's picture (layout.view) from picture pixel (left,
// top) on, shrunk by the whole factor `shrink`: out_width x out_height
// premultiplied pixels into `out`, each the mean of its shrink x shrink block,
// which is what the box filter below makes of blocks that fall on whole pixels.
// Beyond the picture's edges it is black. What the map view shows at a step down.
// Output rows lie `out_pitch` pixels apart (negative for a picture stored
// bottom row first; 0: out_width). Composed on up to eight processors, in
// memory kept for the next call until release_map_view_part_memory.
void compose_map_view_part(const MapPictureSpec& layout, int left, int top, int shrink, int out_width, int out_height,
                           std::uint32_t* out, long out_pitch = 0);
void release_map_view_part_memory();
std::size_t map_view_part_memory_bytes();

// The picture shrunk to out_width x out_height as BoxShrinker shrinks it,
// handed on row by row from the top. Shrunk by whole factors, its bands are
// composed and shrunk side by side on the processors there are (up to four).
void compose_shrunk_picture(const MapPictureSpec& layout, int out_width, int out_height,
                            const std::function<void(const std::uint32_t*)>& row);

// Shrinks a picture given row by row to out_width x out_height: each output
// pixel is the average of the input area it covers (parts of pixels weighted
// by the part covered), over premultiplied pixels.
// With `row` given, each output row is handed to it as soon as it is made
// and none is kept. Shrinking by whole factors both ways (each output pixel
// the average of a block of fewer than 2^15 input pixels) sums in integers, to the same
// levels as the general way.
class BoxShrinker {
public:
    BoxShrinker(int in_width, int in_height, int out_width, int out_height,
                std::function<void(const std::uint32_t*)> row = nullptr);
    void add_row(const std::uint32_t* pixels);
    // Premultiplied, row by row; complete once all input rows are added (empty when rows are handed on).
    const std::vector<std::uint32_t>& pixels() const { return out_; }

private:
    struct Span {
        int first, last;        // input pixels x first..last
        float first_w, last_w;  // weights of the end pixels (the inner ones weigh 1)
    };
    void finish_row(int out_row);
    int in_w_, in_h_, out_w_, out_h_;
    double step_y_;
    int in_row_ = 0;
    std::vector<Span> spans_;
    std::vector<float> across_;  // one input row shrunk across: 4 channels per output pixel
    std::vector<float> sums_;    // the output row being gathered
    int sum_row_ = 0;            // the output row in sums_[0]
    std::vector<std::uint32_t> out_;
    std::function<void(const std::uint32_t*)> row_;
    // Whole factors: fx x fy input pixels to an output pixel, summed in sums32_.
    int fx_ = 0, fy_ = 0;
    std::vector<std::uint32_t> sums32_;
    void add_row_by_blocks(const std::uint32_t* pixels);
};

// Straight (not premultiplied) pixels, as image files hold them.
void unpremultiply(std::vector<std::uint32_t>& pixels);
std::uint32_t premultiplied(std::uint32_t straight);
// A tile-set image's pixel as the map view and `render` draw it: the image's
// straight alpha premultiplied, so colour kept under alpha 0 never shows, and
// the mask colour (255, 0, 255) fully transparent.
std::uint32_t tileset_drawing_pixel(std::uint32_t straight);
