// The whole-map picture and its box filter; see map_picture.h.
#include "picture/map_picture.h"

#include "picture/map_view_geometry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

#include <sched.h>

namespace {

constexpr std::uint32_t black_pixel = pack_rgba(0, 0, 0, 255);
constexpr std::uint32_t box_pixel = pack_rgba(22, 55, 55, 255);
constexpr std::uint32_t glyph_colour = pack_rgba(38, 68, 68, 255);
constexpr int dim_alpha = 50;

int active_layer_of(const MapPictureSpec& layout) {
    if (layout.active_layer >= 1 && layout.active_layer <= 3) return layout.active_layer;
    for (int layer = 3; layer >= 1; --layer)
        if (layout.layer_drawn[layer - 1]) return layer;
    return 1;
}

int tileset_cols(const MapPictureSpec& layout) {
    return layout.tileset ? layout.tileset->width / layout.tile_width : 0;
}
int tileset_rows(const MapPictureSpec& layout) {
    return layout.tileset ? layout.tileset->height / layout.tile_height : 0;
}

// A band of the picture: target rows 0.. stand for picture rows top.., its
// columns 0.. for picture columns left..
struct Band {
    PixelTarget target;
    int top;
    int left = 0;
};

// ---- the layers' tiles alone ----

// Which tiles of the tile-set are opaque all over: drawn, they hide whatever
// lies under them.
std::vector<char> opaque_tiles(const MapPictureSpec& layout) {
    const int cols = tileset_cols(layout), count = cols * tileset_rows(layout);
    const int tw = layout.tile_width, th = layout.tile_height;
    std::vector<char> opaque(static_cast<std::size_t>(std::max(count, 0)), 1);
    for (int n = 0; n < count; ++n)
        for (int y = 0; y < th && opaque[n]; ++y) {
            const std::uint32_t* row = layout.tileset->at(n % cols * tw, n / cols * th + y);
            for (int x = 0; x < tw; ++x)
                if (alpha_of(row[x]) != 255) {
                    opaque[n] = 0;
                    break;
                }
        }
    return opaque;
}

// The cell's tiles, lowest layer first, over the transparent picture. Nothing
// else draws into the cell, so the first tile drawn lands on transparent
// pixels, where blending is copying; and tiles under an opaque one are hidden
// by it, so drawing starts at the highest opaque tile.
void draw_plain_cell(const MapPictureSpec& layout, const std::vector<char>& opaque, const Band& band, int row,
                     int col) {
    int cols = tileset_cols(layout), count = cols * tileset_rows(layout);
    int tw = layout.tile_width, th = layout.tile_height;
    int tiles[3], drawn = 0, from = 0;
    for (int layer = 1; layer <= 3; ++layer) {
        if (!layout.layer_drawn[layer - 1]) continue;
        std::int32_t n = layout.cell(layer, row, col);
        if (n < 0 || n >= count) continue;  // empty, or beyond the tile-set
        if (opaque[n]) from = drawn;
        tiles[drawn++] = n;
    }
    int x = col * tw, y = row * th - band.top;
    for (int i = from; i < drawn; ++i) {
        int n = tiles[i];
        if (i == from)
            copy_pixels(band.target, {x, y, x + tw, y + th}, *layout.tileset, n % cols * tw, n / cols * th, false);
        else
            blend_pixels(band.target, {x, y, x + tw, y + th}, *layout.tileset, n % cols * tw, n / cols * th);
    }
}

// ---- the map view's picture ----
//
// Cell by cell in the editor's own order, each element covering the pixels the
// display covers: the tile area (tw - 1) x (th - 1) at (x0 + 1, y0 + 1); the
// marker box from (x0 + 1, y0 + 1) to (x0 + tw + 3, y0 + th + 1), reaching into
// the next cell; the one-pixel outline of that box, which the display puts on
// columns x0 and x0 + tw + 2 and rows y0 + 1 and y0 + th + 1; the dim over the
// tile area. Later cells draw over what earlier ones spilt into them.

void draw_view_tile(const MapPictureSpec& layout, const Band& band, int n, int x0, int y0) {
    const PixelSource& image = *layout.tileset;
    TileSource s =
        tile_source(n, tileset_cols(layout), layout.tile_width, layout.tile_height, image.width, image.height);
    if (s.empty()) return;
    const PixelRect r{x0 + 1, y0 + 1, x0 + 1 + s.w, y0 + 1 + s.h};
    // over anything, an opaque pixel is a copy and a fully transparent one nothing
    if (layout.tiles_copy_or_nothing)
        copy_pixels(band.target, r, image, s.x, s.y, true);
    else
        blend_pixels(band.target, r, image, s.x, s.y);
}

// Its two rows, then its two one-pixel columns a pixel at a time (a fill a row
// would cost a call for each pixel).
void draw_outline(const PixelTarget& target, int x0, int y0, int tw, int th) {
    fill_pixels(target, {x0, y0 + 1, x0 + tw + 3, y0 + 2}, black_pixel);
    fill_pixels(target, {x0, y0 + th + 1, x0 + tw + 3, y0 + th + 2}, black_pixel);
    const int y1 = std::max(y0 + 1, 0), y2 = std::min(y0 + th + 2, target.height);
    for (const int x : {x0, x0 + tw + 2})
        if (x >= 0 && x < target.width)
            for (int y = y1; y < y2; ++y) target.row(y)[x] = black_pixel;
}

inline std::uint32_t dimmed(std::uint32_t v, const DimTable& dim, int times) {
    for (int i = 0; i < times; ++i)
        v = (v & 0xff000000u) | dim.level[0][v & 0xff] | dim.level[1][(v >> 8) & 0xff] << 8 |
            dim.level[2][(v >> 16) & 0xff] << 16;
    return v;
}

// Layers 2 up to the active one over a cell's tile area in one pass, for tiles
// whose pixels are opaque or fully transparent: the dims and copies one after
// another leave each pixel the highest opaque tile pixel, dimmed once for each
// layer above it, or what lay there dimmed once a layer. Nothing drawn after
// the cell reaches into its tile area, so this is the cell-by-cell picture.
void draw_upper_layers_at_once(const MapPictureSpec& layout, const Band& band, const DimTable& dim, int row, int col,
                               int x0, int y0, int active) {
    const PixelSource& image = *layout.tileset;
    const int tw = layout.tile_width, th = layout.tile_height;
    TileSource sources[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int layer = 2; layer <= active; ++layer)
        if (!layout.hidden[layer - 1])
            sources[layer - 2] =
                tile_source(layout.cell(layer, row, col), tileset_cols(layout), tw, th, image.width, image.height);
    const int left = std::max(x0 + 1, 0), right = std::min(x0 + tw, band.target.width);
    const int top = std::max(y0 + 1, 0), bottom = std::min(y0 + th, band.target.height);
    for (int y = top; y < bottom; ++y) {
        const int v = y - (y0 + 1);
        std::uint32_t* to = band.target.row(y);
        const std::uint32_t* from[2] = {nullptr, nullptr};
        int width[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const TileSource& s = sources[i];
            if (s.empty() || v >= s.h) continue;
            from[i] = image.at(s.x, s.y + v);
            width[i] = s.w;
        }
        for (int x = left; x < right; ++x) {
            const int u = x - (x0 + 1);
            int layer = active;
            for (; layer >= 2; --layer) {
                const int i = layer - 2;
                if (u < width[i] && alpha_of(from[i][u]) == 255) {
                    to[x] = dimmed(from[i][u], dim, active - layer);
                    break;
                }
            }
            if (layer < 2) to[x] = dimmed(to[x], dim, active - 1);
        }
    }
}

class DimmedTiles;
bool draw_view_cell_at_once(const MapPictureSpec& layout, const DimmedTiles& tiles, const Band& band,
                            const DimTable& dim, int row, int col);

void draw_view_cell(const MapPictureSpec& layout, const Band& band, const DimTable& dim, int row, int col,
                    const DimmedTiles* tiles) {
    if (tiles && draw_view_cell_at_once(layout, *tiles, band, dim, row, col)) return;
    int tw = layout.tile_width, th = layout.tile_height;
    int x0 = col * tw - band.left, y0 = row * th - band.top;
    const bool shown1 = !layout.hidden[0];
    std::int32_t first = layout.cell(1, row, col);
    if (shown1) draw_view_tile(layout, band, first, x0, y0);
    if (first < 0 && shown1) {
        fill_pixels(band.target, {x0 + 1, y0 + 1, x0 + tw + 3, y0 + th + 1}, box_pixel);
        if (const GlyphMask* g = layout.glyph)
            blend_coverage(band.target, x0 + g->x, y0 + g->y, g->coverage.data(), g->width, g->height, glyph_colour);
    }
    if (shown1) draw_outline(band.target, x0, y0, tw, th);
    const int active = active_layer_of(layout);
    if (layout.tiles_copy_or_nothing && layout.tileset && active >= 2)
        return draw_upper_layers_at_once(layout, band, dim, row, col, x0, y0, active);
    for (int layer = 2; layer <= active; ++layer) {
        dim_pixels(band.target, {x0 + 1, y0 + 1, x0 + tw, y0 + th}, dim);
        if (!layout.hidden[layer - 1]) draw_view_tile(layout, band, layout.cell(layer, row, col), x0, y0);
    }
}

// ---- the map view's picture, a cell's layers in one pass ----
//
// For tile-sets whose pixels are opaque or fully transparent, every pixel of a
// cell's tile area ends up the highest opaque tile pixel among the layers drawn
// there, dimmed once for each layer above it, or, where none is opaque, what
// lay there dimmed once a layer. The tiles a view draws under higher layers are
// dimmed once beforehand, so that choice is the whole work: three words and
// their alpha bits a pixel, which the compiler makes vector code of.

// The tiles of the cells a picture shows, dimmed once or twice, made before
// any band is composed (the bands then only read them).
class DimmedTiles {
public:
    // The tile-set's tiles used by the cells of rows first_row..last_row and
    // columns first_col..last_col: which are plain (every pixel of their tile
    // area opaque or clear), and all dimmed as the layers under `active` want
    // them. Unusable (every cell drawn the general way) when they would
    // take too much memory.
    DimmedTiles() = default;
    DimmedTiles(const MapPictureSpec& layout, const DimTable& dim, int first_row, int last_row, int first_col,
                int last_col) {
        make(layout, dim, first_row, last_row, first_col, last_col);
    }
    // Made again for another picture, in the memory the last one used.
    void make(const MapPictureSpec& layout, const DimTable& dim, int first_row, int last_row, int first_col,
              int last_col) {
        area_w_ = layout.tile_width - 1;
        area_h_ = layout.tile_height - 1;
        active_ = active_layer_of(layout);
        usable_ = false;
        count_ = 0;
        for (int k = 0; k < 2; ++k) {
            slot_[k].clear();
            pixels_[k].clear();
        }
        if (!layout.view || !layout.layers_at_once || !layout.tileset || area_w_ < 1 || area_h_ < 1) return;
        count_ = tileset_cols(layout) * tileset_rows(layout);
        if (count_ <= 0 || count_ > (1 << 20)) return;
        const int set_cols = tileset_cols(layout);
        zeros_.assign(static_cast<std::size_t>(area_w_), 0u);
        plain_.assign(static_cast<std::size_t>(count_), layout.tiles_copy_or_nothing ? 1 : -1);
        const std::size_t tile_pixels = static_cast<std::size_t>(area_w_) * area_h_, most = std::size_t{8} << 20;
        for (int layer = 1; layer <= active_; ++layer) {
            const int times = layer == 1 ? active_ - 1 : active_ - layer;
            if (layout.hidden[layer - 1] || (times == 0 && layout.tiles_copy_or_nothing)) continue;
            std::vector<std::int32_t>& slots = slot_[std::max(times, 1) - 1];
            std::vector<std::uint32_t>& pixels = pixels_[std::max(times, 1) - 1];
            if (times > 0 && slots.empty()) slots.assign(static_cast<std::size_t>(count_), -1);
            for (int r = std::max(0, first_row); r <= last_row; ++r)
                for (int c = std::max(0, first_col); c <= last_col; ++c) {
                    const std::int32_t n = layout.cell(layer, r, c);
                    if (n < 0 || n >= count_) continue;
                    const std::size_t i = static_cast<std::size_t>(n);
                    const int x = n % set_cols * layout.tile_width, y = n / set_cols * layout.tile_height;
                    if (x + area_w_ > layout.tileset->width || y + area_h_ > layout.tileset->height) continue;
                    if (plain_[i] < 0) plain_[i] = plain_tile(*layout.tileset, x, y) ? 1 : 0;
                    // beyond the memory allowed, cells of tiles not dimmed are drawn the general way
                    if (times == 0 || slots[i] >= 0 || pixels.size() + tile_pixels > most) continue;
                    slots[i] = static_cast<std::int32_t>(pixels.size() / tile_pixels);
                    for (int v = 0; v < area_h_; ++v) {
                        const std::uint32_t* from = layout.tileset->at(x, y + v);
                        for (int u = 0; u < area_w_; ++u) pixels.push_back(dimmed(from[u], dim, times));
                    }
                }
        }
        usable_ = true;
    }
    bool usable() const { return usable_; }
    int active() const { return active_; }
    const std::uint32_t* zeros() const { return zeros_.data(); }
    // Whether tile n (of the tile-set) is plain; false for tiles not looked at.
    bool plain(int n) const { return n >= 0 && n < count_ && plain_[static_cast<std::size_t>(n)] == 1; }
    // Row 0 of tile n dimmed `times` times (rows follow area_w() apart), or
    // null when it was not made.
    const std::uint32_t* tile(int n, int times) const {
        const std::vector<std::int32_t>& slots = slot_[times - 1];
        if (n < 0 || static_cast<std::size_t>(n) >= slots.size() || slots[static_cast<std::size_t>(n)] < 0)
            return nullptr;
        return pixels_[times - 1].data() +
               static_cast<std::size_t>(slots[static_cast<std::size_t>(n)]) * area_w_ * area_h_;
    }
    int area_w() const { return area_w_; }
    std::size_t bytes() const {
        return plain_.capacity() + zeros_.capacity() * 4 + (slot_[0].capacity() + slot_[1].capacity()) * 4 +
               (pixels_[0].capacity() + pixels_[1].capacity()) * 4;
    }

private:
    bool plain_tile(const PixelSource& image, int x, int y) const {
        for (int v = 0; v < area_h_; ++v) {
            const std::uint32_t* row = image.at(x, y + v);
            for (int u = 0; u < area_w_; ++u)
                if (alpha_of(row[u]) != 255 && row[u] != 0) return false;
        }
        return true;
    }
    int area_w_ = 0, area_h_ = 0, active_ = 1, count_ = 0;
    bool usable_ = false;
    std::vector<std::int8_t> plain_;
    std::vector<std::int32_t> slot_[2];
    std::vector<std::uint32_t> pixels_[2];
    std::vector<std::uint32_t> zeros_;
};

// Each pixel of `to` the first opaque of a, b, c, or left as it is; `bare`
// gathers a bit of every pixel left as it is that is not black.
inline void choose_opaque(std::uint32_t* __restrict to, const std::uint32_t* __restrict a,
                          const std::uint32_t* __restrict b, const std::uint32_t* __restrict c, int n,
                          std::uint32_t& bare) {
    std::uint32_t left = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t pa = a[i], pb = b[i], pc = c[i], d = to[i];
        const std::uint32_t ma = 0u - (pa >> 31), mb = 0u - (pb >> 31), mc = 0u - (pc >> 31);
        std::uint32_t out = (pc & mc) | (d & ~mc);
        out = (pb & mb) | (out & ~mb);
        out = (pa & ma) | (out & ~ma);
        to[i] = out;
        left |= ~(ma | mb | mc) & (d ^ black_pixel);
    }
    bare |= left;
}

// The cell as draw_view_cell draws it, for a cell that is not marked (a marked
// cell's box and "?" lie under its layers) and whose tiles are whole; false,
// with nothing drawn, for any other.
bool draw_view_cell_at_once(const MapPictureSpec& layout, const DimmedTiles& tiles, const Band& band,
                            const DimTable& dim, int row, int col) {
    if (!tiles.usable()) return false;
    const int tw = layout.tile_width, th = layout.tile_height, active = tiles.active();
    const PixelSource& image = *layout.tileset;
    const bool shown1 = !layout.hidden[0];
    const int x0 = col * tw - band.left, y0 = row * th - band.top;
    const std::int32_t first = shown1 ? layout.cell(1, row, col) : -1;
    if (shown1 && first < 0) return false;  // marked
    // an unmarked cell's outline reaches a row and three columns past it, nothing further
    if (y0 + th + 2 <= 0 || x0 + tw + 3 <= 0) return true;
    // the layers' rows, highest first, with the pixels' distance from one row to
    // the next: as dimmed for the layers above, and as the tile-set holds them
    const std::uint32_t* source[3] = {tiles.zeros(), tiles.zeros(), tiles.zeros()};
    const std::uint32_t* raw[3] = {tiles.zeros(), tiles.zeros(), tiles.zeros()};
    int pitch[3] = {0, 0, 0};
    bool plain = true;
    for (int layer = active; layer >= 1; --layer) {
        const int i = active - layer;
        if (layout.hidden[layer - 1]) continue;
        const std::int32_t n = layer == 1 ? first : layout.cell(layer, row, col);
        const TileSource s = tile_source(n, tileset_cols(layout), tw, th, image.width, image.height);
        if (s.empty()) continue;
        if (s.w != tw - 1 || s.h != th - 1) return false;
        plain &= tiles.plain(n);
        const int times = layer == 1 ? active - 1 : active - layer;
        raw[i] = image.at(s.x, s.y);
        if (times == 0) {
            source[i] = raw[i];
            pitch[i] = image.width;
        } else {
            source[i] = tiles.tile(n, times);
            pitch[i] = tiles.area_w();
            if (!source[i]) return false;
        }
    }
    const PixelTarget& target = band.target;
    if (shown1) draw_outline(target, x0, y0, tw, th);
    const int left = std::max(x0 + 1, 0), right = std::min(x0 + tw, band.target.width);
    const int top = std::max(y0 + 1, 0), bottom = std::min(y0 + th, band.target.height);
    if (left >= right) return true;
    const int lowest = active - 1;  // layer 1's place in source[]
    const int n = right - left, v0 = top - (y0 + 1), u0 = left - (x0 + 1);
    if (!plain) {
        // Some pixels are half transparent: each pixel from its highest opaque
        // one up, blended and dimmed layer by layer where a half-transparent
        // pixel lies above it, as the layers are drawn one after another.
        for (int y = top; y < bottom; ++y) {
            const int v = y - (y0 + 1);
            std::uint32_t* to = target.row(y) + left;
            const std::uint32_t* p[3];
            const std::uint32_t* dimmed_row[3];
            for (int i = 0; i < 3; ++i) {
                const bool none = !pitch[i] || (i == lowest && v == 0 && shown1);
                const int raw_pitch = pitch[i] ? image.width : 0;
                p[i] = none ? tiles.zeros() : raw[i] + static_cast<std::size_t>(v) * raw_pitch + u0;
                dimmed_row[i] = none ? tiles.zeros() : source[i] + static_cast<std::size_t>(v) * pitch[i] + u0;
            }
            for (int x = 0; x < n; ++x) {
                int top_opaque = active;  // the place in p[] of the highest opaque pixel; active: none
                bool half_above = false;
                for (int i = 0; i < active; ++i) {
                    const int a = alpha_of(p[i][x]);
                    if (a == 255) {
                        top_opaque = i;
                        break;
                    }
                    half_above |= p[i][x] != 0;
                }
                if (!half_above) {
                    if (top_opaque < active)
                        to[x] = dimmed_row[top_opaque][x];
                    else if (to[x] != black_pixel)  // which a dim keeps
                        to[x] = dimmed(to[x], dim, active - 1);
                    continue;
                }
                std::uint32_t value = top_opaque < active ? p[top_opaque][x] : blended_pixel(p[lowest][x], to[x]);
                for (int i = (top_opaque < active ? top_opaque : lowest) - 1; i >= 0; --i)
                    value = blended_pixel(p[i][x], dimmed(value, dim, 1));
                to[x] = value;
            }
        }
        return true;
    }
    const std::uint32_t* from[3];
    for (int i = 0; i < 3; ++i) from[i] = source[i] + static_cast<std::size_t>(v0) * pitch[i] + u0;
    std::uint32_t bare = 0;
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* to = target.row(y) + left;
        if (y == y0 + 1 && shown1) {  // the outline blackened layer 1's top row
            const std::uint32_t* kept = from[lowest];
            from[lowest] = tiles.zeros();
            choose_opaque(to, from[0], from[1], from[2], n, bare);
            from[lowest] = kept;
        } else {
            choose_opaque(to, from[0], from[1], from[2], n, bare);
        }
        for (int i = 0; i < 3; ++i) from[i] += pitch[i];
    }
    // Where no layer has an opaque pixel, what lay there dimmed once a layer: it is
    // black, which a dim keeps, but for what a marked neighbour spilt into the cell.
    if (bare && active > 1)
        for (int y = top; y < bottom; ++y) {
            const int v = y - (y0 + 1);
            std::uint32_t* to = target.row(y) + left;
            for (int x = 0; x < n; ++x) {
                bool opaque = false;
                for (int i = 0; i < 3; ++i)
                    opaque |= pitch[i] && !(i == lowest && v == 0 && shown1) &&
                              alpha_of(source[i][static_cast<std::size_t>(v) * pitch[i] + u0 + x]) == 255;
                if (!opaque) to[x] = dimmed(to[x], dim, active - 1);
            }
        }
    return true;
}

// How many cell rows above a band can still draw into it: the outline's bottom
// row and the marker box reach one pixel below the cell, the "?" may reach further.
int rows_reaching_down(const MapPictureSpec& layout) {
    int bottom = layout.tile_height + 2;
    if (layout.glyph) bottom = std::max(bottom, layout.glyph->y + layout.glyph->height);
    return (bottom + layout.tile_height - 1) / layout.tile_height;
}

}  // namespace

GlyphMask small_question_mark(int tile_w, int tile_h) {
    static const char* const rows[] = {".###.", "#...#", "...#.", "..#..", ".....", "..#.."};
    const int pattern_w = 5, pattern_h = 6;
    const int room_w = tile_w - 2, room_h = tile_h - 2;  // columns and rows 2..size-1
    const int scale = std::max(1, std::min(room_w / pattern_w, room_h / pattern_h));
    GlyphMask mask;
    mask.width = pattern_w * scale;
    mask.height = pattern_h * scale;
    mask.x = 2 + std::max(0, room_w - mask.width) / 2;
    mask.y = 2 + std::max(0, room_h - mask.height) / 2;
    mask.coverage.resize(static_cast<std::size_t>(mask.width) * mask.height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.coverage[static_cast<std::size_t>(y) * mask.width + x] = rows[y / scale][x / scale] == '#' ? 255 : 0;
    return mask;
}

int picture_width(const MapPictureSpec& layout) { return layout.map_cols * layout.tile_width; }
static int floor_cell(int pixel, int size) { return pixel >= 0 ? pixel / size : -((-pixel + size - 1) / size); }

int picture_height(const MapPictureSpec& layout) { return layout.map_rows * layout.tile_height; }

namespace {

// What every band of a picture shares.
struct BandPlan {
    int width, th, band_rows, reach;
    DimTable dim;
    std::vector<char> opaque;
    DimmedTiles tiles;
};

BandPlan plan_bands(const MapPictureSpec& layout, int band_rows) {
    const DimTable dim = computed_dim_table(dim_alpha);
    return {picture_width(layout),
            layout.tile_height,
            band_rows,
            layout.view ? rows_reaching_down(layout) : 0,
            dim,
            layout.view ? std::vector<char>() : opaque_tiles(layout),
            DimmedTiles(layout, dim, 0, layout.map_rows - 1, 0, layout.map_cols - 1)};
}

// Composes cell rows first..last - 1 (with the rows above that reach into
// them) into `pixels`, and hands on each pixel row of those cell rows.
template <class Row>
void compose_band(const MapPictureSpec& layout, const BandPlan& plan, int first, int last,
                  std::vector<std::uint32_t>& pixels, const Row& row) {
    const int width = plan.width, th = plan.th;
    const int drawn_from = std::max(0, first - plan.reach);
    const int height = (last - drawn_from) * th;
    pixels.assign(static_cast<std::size_t>(width) * height, layout.view ? black_pixel : 0);
    Band band{{reinterpret_cast<unsigned char*>(pixels.data()), width * 4, width, height}, drawn_from * th};
    for (int r = drawn_from; r < last; ++r)
        for (int c = 0; c < layout.map_cols; ++c) {
            if (layout.view)
                draw_view_cell(layout, band, plan.dim, r, c, &plan.tiles);
            else
                draw_plain_cell(layout, plan.opaque, band, r, c);
        }
    for (int y = (first - drawn_from) * th; y < height; ++y) row(band.target.row(y));
}

// Processors this process may run on, at most `most`.
int processors_for(int most) {
    cpu_set_t set;
    int count = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(count, 1, most);
}

}  // namespace

void compose_map_picture(const MapPictureSpec& layout, const std::function<void(const std::uint32_t*)>& row) {
    const BandPlan plan = plan_bands(layout, std::max(1, 256 / layout.tile_height));
    std::vector<std::uint32_t> pixels;
    for (int first = 0; first < layout.map_rows; first += plan.band_rows)
        compose_band(layout, plan, first, std::min(layout.map_rows, first + plan.band_rows), pixels, row);
}

void compose_shrunk_picture(const MapPictureSpec& layout, int out_width, int out_height,
                            const std::function<void(const std::uint32_t*)>& row) {
    const int width = picture_width(layout), height = picture_height(layout), th = layout.tile_height;
    const bool whole = width % out_width == 0 && height % out_height == 0 &&
                       static_cast<long long>(width / out_width) * (height / out_height) < (1 << 15);
    if (!whole) {
        BoxShrinker shrinker(width, height, out_width, out_height, row);
        compose_map_picture(layout, [&](const std::uint32_t* in) { shrinker.add_row(in); });
        return;
    }
    // Shrunk by whole factors, bands of a height that the factor divides
    // shrink on their own: several are composed and shrunk side by side, and
    // their rows handed on in order. A band is some 64 pixel rows tall.
    const int fy = height / out_height;
    const int step = fy / std::gcd(th, fy);  // cell rows of a band: a multiple of this
    const int band_rows = std::max(1, 64 / th / step) * step;
    const BandPlan plan = plan_bands(layout, band_rows);
    const int workers = processors_for(4);
    struct Work {
        std::vector<std::uint32_t> pixels, rows;
    };
    std::vector<Work> work(static_cast<std::size_t>(workers));
    auto shrink_band = [&](int worker, int first) {
        const int last = std::min(layout.map_rows, first + band_rows);
        const int band_height = (last - first) * th;
        Work& w = work[static_cast<std::size_t>(worker)];
        w.rows.clear();
        BoxShrinker shrinker(
            width, band_height, out_width, band_height / fy,
            [&w, out_width](const std::uint32_t* out) { w.rows.insert(w.rows.end(), out, out + out_width); });
        compose_band(layout, plan, first, last, w.pixels, [&](const std::uint32_t* in) { shrinker.add_row(in); });
    };
    for (int first = 0; first < layout.map_rows; first += band_rows * workers) {
        std::vector<std::thread> helpers;
        int started = 1;
        for (; started < workers && first + started * band_rows < layout.map_rows; ++started) {
            try {
                helpers.emplace_back(shrink_band, started, first + started * band_rows);
            } catch (const std::system_error&) {
                break;
            }
        }
        shrink_band(0, first);
        for (std::thread& helper : helpers) helper.join();
        for (int i = 0; i < started; ++i) {
            const std::vector<std::uint32_t>& rows = work[static_cast<std::size_t>(i)].rows;
            for (std::size_t at = 0; at < rows.size(); at += static_cast<std::size_t>(out_width)) row(rows.data() + at);
        }
        // Bands a helper could not be had for are composed here, in order.
        for (int i = started; i < workers && first + i * band_rows < layout.map_rows; ++i) {
            shrink_band(0, first + i * band_rows);
            const std::vector<std::uint32_t>& rows = work[0].rows;
            for (std::size_t at = 0; at < rows.size(); at += static_cast<std::size_t>(out_width)) row(rows.data() + at);
        }
    }
}

// ---- shrinking ----

BoxShrinker::BoxShrinker(int in_width, int in_height, int out_width, int out_height,
                         std::function<void(const std::uint32_t*)> row)
    : in_w_(in_width), in_h_(in_height), out_w_(out_width), out_h_(out_height), row_(std::move(row)) {
    step_y_ = static_cast<double>(in_h_) / out_h_;
    // Whole factors whose block sums divide exactly as the general way's floats do:
    // below 2^15 pixels a block, no quotient lies near enough to a half to round otherwise.
    if (in_w_ % out_w_ == 0 && in_h_ % out_h_ == 0 &&
        static_cast<long long>(in_w_ / out_w_) * (in_h_ / out_h_) < (1 << 15)) {
        fx_ = in_w_ / out_w_;
        fy_ = in_h_ / out_h_;
        sums32_.assign(static_cast<std::size_t>(in_w_) * 4, 0);
        out_.assign(row_ ? static_cast<std::size_t>(out_w_) : static_cast<std::size_t>(out_w_) * out_h_, 0);
        return;
    }
    double step_x = static_cast<double>(in_w_) / out_w_;
    for (int x = 0; x < out_w_; ++x) {
        double from = x * step_x, to = (x + 1) * step_x;
        Span s;
        s.first = static_cast<int>(from);
        s.last = std::min(in_w_ - 1, static_cast<int>(std::ceil(to)) - 1);
        s.first_w = static_cast<float>(std::min(to, s.first + 1.0) - from);
        s.last_w = s.last == s.first ? s.first_w : static_cast<float>(to - s.last);
        spans_.push_back(s);
    }
    across_.assign(static_cast<std::size_t>(out_w_) * 4, 0);
    sums_.assign(across_.size(), 0);
    out_.assign(row_ ? static_cast<std::size_t>(out_w_) : static_cast<std::size_t>(out_w_) * out_h_, 0);
}

// The rows of a block are first summed down, channel by channel (a plain loop
// over bytes that the compiler makes vector code of), then each block's
// columns across, once its last row is in.
void BoxShrinker::add_row_by_blocks(const std::uint32_t* pixels) {
    const std::size_t channels = static_cast<std::size_t>(in_w_) * 4;
    std::uint32_t* down = sums32_.data();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    for (std::size_t i = 0; i < channels; ++i) down[i] += bytes[i];
    if (++in_row_ % fy_ != 0) return;
    const std::uint32_t area = static_cast<std::uint32_t>(fx_) * static_cast<std::uint32_t>(fy_);
    std::uint32_t* out = out_.data() + (row_ ? 0 : static_cast<std::size_t>(sum_row_) * out_w_);
    for (int x = 0; x < out_w_; ++x) {
        std::uint32_t sum[4] = {0, 0, 0, 0};
        const std::uint32_t* block = down + static_cast<std::size_t>(x) * fx_ * 4;
        for (int i = 0; i < fx_; ++i)
            for (int ch = 0; ch < 4; ++ch) sum[ch] += block[4 * i + ch];
        std::uint32_t p = 0;
        for (int ch = 0; ch < 4; ++ch) p |= (sum[ch] + area / 2) / area << (8 * ch);  // rounded half up
        out[x] = p;
    }
    if (row_) row_(out);
    std::fill(sums32_.begin(), sums32_.end(), 0u);
    ++sum_row_;
}

void BoxShrinker::add_row(const std::uint32_t* pixels) {
    if (in_row_ >= in_h_) return;
    if (fx_ > 0) return add_row_by_blocks(pixels);
    for (int x = 0; x < out_w_; ++x) {
        const Span& s = spans_[x];
        float sum[4] = {0, 0, 0, 0};
        for (int i = s.first; i <= s.last; ++i) {
            float w = i == s.first ? s.first_w : i == s.last ? s.last_w : 1.0f;
            std::uint32_t p = pixels[i];
            for (int ch = 0; ch < 4; ++ch) sum[ch] += w * static_cast<float>((p >> (8 * ch)) & 0xff);
        }
        std::copy(sum, sum + 4, across_.begin() + 4 * x);
    }
    // This input row covers [in_row_, in_row_ + 1) of the output rows' spans.
    double from = in_row_, to = in_row_ + 1.0;
    while (sum_row_ < out_h_) {
        double row_end = (sum_row_ + 1) * step_y_;
        double part = std::min(to, row_end) - std::max(from, sum_row_ * step_y_);
        if (part > 0)
            for (std::size_t i = 0; i < across_.size(); ++i) sums_[i] += static_cast<float>(part) * across_[i];
        if (row_end > to + 1e-9) break;
        finish_row(sum_row_);
        ++sum_row_;
    }
    ++in_row_;
}

void BoxShrinker::finish_row(int out_row) {
    double step_x = static_cast<double>(in_w_) / out_w_;
    float area = static_cast<float>(step_x * step_y_);
    std::uint32_t* out = out_.data() + (row_ ? 0 : static_cast<std::size_t>(out_row) * out_w_);
    for (int x = 0; x < out_w_; ++x) {
        std::uint32_t p = 0;
        for (int ch = 0; ch < 4; ++ch) {
            float v = sums_[4 * x + ch] / area;
            int level = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
            p |= static_cast<std::uint32_t>(level) << (8 * ch);
        }
        out[x] = p;
    }
    if (row_) row_(out);
    std::fill(sums_.begin(), sums_.end(), 0.0f);
}

// Both ways round as common 8-bit painters do, so that pictures made from the
// same straight pixels by them and by us agree where they are half transparent.
std::uint32_t premultiplied(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        std::uint32_t t = ((p >> shift) & 0xff) * a;
        out |= ((t + (t >> 8) + 0x80) >> 8) << shift;
    }
    return out;
}

std::uint32_t tileset_drawing_pixel(std::uint32_t straight) {
    if (straight == pack_rgba(255, 0, 255, 255)) return 0;
    return premultiplied(straight);
}

void unpremultiply(std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t& p : pixels) {
        std::uint32_t a = p >> 24;
        if (a == 255 || a == 0) continue;
        // in single precision, halves rounded to even
        float scale = 255.0f / static_cast<float>(a);
        std::uint32_t out = a << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            long level = std::lrintf(static_cast<float>((p >> shift) & 0xff) * scale);
            out |= static_cast<std::uint32_t>(std::min(255L, level)) << shift;
        }
        p = out;
    }
}

namespace {

// Output row `out_row` of a picture shrunk by `shrink` both ways from the
// shrink rows of `band` starting at `top`: each pixel the mean of its block,
// rounded. The rows are first summed down, byte by byte (vector code), then
// each block across; Sum holds shrink x shrink levels of 255.
template <class Sum, int fixed_shrink = 0>
void shrink_rows(const PixelTarget& band, int top, int any_shrink, int out_width, std::vector<Sum>& down,
                 std::uint32_t* out) {
    // a shrink known here divides by shifting
    const int shrink = fixed_shrink ? fixed_shrink : any_shrink;
    const std::size_t bytes = static_cast<std::size_t>(out_width) * shrink * 4;
    down.assign(bytes, 0);
    Sum* __restrict sums = down.data();
    for (int y = top; y < top + shrink; ++y) {
        const auto* __restrict row = reinterpret_cast<const std::uint8_t*>(band.row(y));
        for (std::size_t i = 0; i < bytes; ++i) sums[i] = static_cast<Sum>(sums[i] + row[i]);
    }
    const unsigned area = static_cast<unsigned>(shrink * shrink);
    for (int ox = 0; ox < out_width; ++ox) {
        const Sum* block = sums + static_cast<std::size_t>(ox) * shrink * 4;
        unsigned sum[4] = {0, 0, 0, 0};
        for (int i = 0; i < shrink; ++i)
            for (int ch = 0; ch < 4; ++ch) sum[ch] += block[4 * i + ch];
        std::uint32_t v = 0;
        for (int ch = 0; ch < 4; ++ch) v |= ((sum[ch] + area / 2) / area) << (8 * ch);
        out[ox] = v;
    }
}

// What each processor composing a view part works in, kept from one call to
// the next: fresh memory costs a page fault per 4 kB, milliseconds a call.
struct PartScratch {
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint16_t> sums16;
    std::vector<std::uint32_t> sums32;
};
std::mutex part_scratch_lock;  // one call at a time uses them
std::vector<PartScratch> part_scratch;
DimmedTiles part_tiles;

}  // namespace

void release_map_view_part_memory() {
    const std::lock_guard<std::mutex> hold(part_scratch_lock);
    part_scratch = std::vector<PartScratch>();
    part_tiles = DimmedTiles();
}

std::size_t map_view_part_memory_bytes() {
    const std::lock_guard<std::mutex> hold(part_scratch_lock);
    std::size_t bytes = part_tiles.bytes();
    for (const PartScratch& scratch : part_scratch)
        bytes += scratch.pixels.capacity() * sizeof(std::uint32_t) + scratch.sums16.capacity() * 2 +
                 scratch.sums32.capacity() * sizeof(std::uint32_t);
    return bytes;
}

namespace {

// What a call composes: the view part's layout and where its output goes.
struct ViewPart {
    const MapPictureSpec& layout;
    const DimmedTiles& tiles;
    const DimTable& dim;
    int left, top, shrink, out_width;
    std::uint32_t* out;
    long out_pitch;
};

// Composing and shrinking is plain pixel work the compiler makes vector code
// of; where the processor has wider vectors, a second copy of it uses them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define WIDER_VECTORS __attribute__((target_clones("avx2", "default"), flatten))
#else
#define WIDER_VECTORS
#endif

// Output rows from..to-1, band by band, and each band in pieces some 128
// output pixels wide, so that the piece being composed stays in the
// processor's cache while it is summed.
WIDER_VECTORS void compose_view_rows(const ViewPart& part, int from, int to, PartScratch& scratch) {
    const MapPictureSpec& layout = part.layout;
    const DimmedTiles& tiles = part.tiles;
    const DimTable& dim = part.dim;
    const int left = part.left, top = part.top, shrink = part.shrink, out_width = part.out_width;
    std::uint32_t* const out = part.out;
    const long out_pitch = part.out_pitch;
    const int tw = layout.tile_width, th = layout.tile_height;
    const int map_w = picture_width(layout), map_h = picture_height(layout);
    const int reach = rows_reaching_down(layout);
    const int band_out_rows = std::max(1, 64 / shrink);
    const int piece_out = std::min(out_width, 128);
    std::vector<std::uint32_t>& pixels = scratch.pixels;
    std::vector<std::uint16_t>& sums16 = scratch.sums16;
    std::vector<std::uint32_t>& sums32 = scratch.sums32;
    for (int out_top = from; out_top < to; out_top += band_out_rows) {
        const int rows_out = std::min(band_out_rows, to - out_top), height = rows_out * shrink;
        const int band_top = top + out_top * shrink;
        const int first_row = std::max(0, floor_cell(band_top, th) - reach);
        const int last_row = std::min(layout.map_rows - 1, floor_cell(band_top + height - 1, th));
        for (int out_left = 0; out_left < out_width; out_left += piece_out) {
            const int cols_out = std::min(piece_out, out_width - out_left), piece_w = cols_out * shrink;
            const int piece_left = left + out_left * shrink;
            // rows a little more than a power of two apart, so that a column's pixels
            // do not all fall in the same few lines of the cache
            const int pitch = piece_w + 16;
            pixels.assign(static_cast<std::size_t>(pitch) * height, black_pixel);
            Band band{
                {reinterpret_cast<unsigned char*>(pixels.data()), pitch * 4, piece_w, height}, band_top, piece_left};
            // a cell reaches into the next one's columns
            const int from_col = std::max(0, floor_cell(piece_left, tw) - 1);
            const int to_col = std::min(layout.map_cols - 1, floor_cell(piece_left + piece_w - 1, tw));
            for (int r = first_row; r <= last_row; ++r)
                for (int c = from_col; c <= to_col; ++c) draw_view_cell(layout, band, dim, r, c, &tiles);
            // the picture ends at the map's edges: black beyond, whatever spilt there
            fill_pixels(band.target, {map_w - piece_left, 0, piece_w, height}, black_pixel);
            fill_pixels(band.target, {0, map_h - band_top, piece_w, height}, black_pixel);
            fill_pixels(band.target, {0, 0, -piece_left, height}, black_pixel);
            fill_pixels(band.target, {0, 0, piece_w, -band_top}, black_pixel);
            for (int oy = 0; oy < rows_out; ++oy) {
                std::uint32_t* to_row = out + (out_top + oy) * out_pitch + out_left;
                if (shrink == 8)
                    shrink_rows<std::uint16_t, 8>(band.target, oy * shrink, shrink, cols_out, sums16, to_row);
                else if (shrink == 4)
                    shrink_rows<std::uint16_t, 4>(band.target, oy * shrink, shrink, cols_out, sums16, to_row);
                else if (shrink == 2)
                    shrink_rows<std::uint16_t, 2>(band.target, oy * shrink, shrink, cols_out, sums16, to_row);
                else if (shrink * shrink * 255 <= 0xffff)
                    shrink_rows(band.target, oy * shrink, shrink, cols_out, sums16, to_row);
                else
                    shrink_rows(band.target, oy * shrink, shrink, cols_out, sums32, to_row);
            }
        }
    }
}

}  // namespace

void compose_map_view_part(const MapPictureSpec& layout, int left, int top, int shrink, int out_width, int out_height,
                           std::uint32_t* out, long out_pitch) {
    if (out_pitch == 0) out_pitch = out_width;
    const int tw = layout.tile_width, th = layout.tile_height, width = out_width * shrink;
    const int reach = rows_reaching_down(layout);
    const DimTable dim = computed_dim_table(dim_alpha);
    const int first_col = std::max(0, floor_cell(left, tw) - 1);
    const int last_col = std::min(layout.map_cols - 1, floor_cell(left + width - 1, tw));
    const std::lock_guard<std::mutex> hold(part_scratch_lock);
    part_tiles.make(layout, dim, floor_cell(top, th) - reach,
                    std::min(layout.map_rows - 1, floor_cell(top + out_height * shrink - 1, th)), first_col, last_col);
    const DimmedTiles& tiles = part_tiles;
    const int parts = processors_for(8);
    if (part_scratch.size() < static_cast<std::size_t>(parts)) part_scratch.resize(static_cast<std::size_t>(parts));
    auto compose_rows = [&](int from, int to, PartScratch& scratch) {
        compose_view_rows({layout, tiles, dim, left, top, shrink, out_width, out, out_pitch}, from, to, scratch);
    };
    // Parts of the rows side by side on up to eight processors (those this process may run on): each output
    // pixel depends on the map alone, so the parts agree with one pass.
    const int per_part = (out_height + parts - 1) / parts;
    std::vector<std::thread> helpers;
    int part = 1;
    for (; part < parts && part * per_part < out_height; ++part) {
        try {
            helpers.emplace_back(compose_rows, part * per_part, std::min(out_height, (part + 1) * per_part),
                                 std::ref(part_scratch[static_cast<std::size_t>(part)]));
        } catch (const std::system_error&) {
            break;  // the rest composed here
        }
    }
    compose_rows(0, std::min(out_height, per_part), part_scratch[0]);
    if (part * per_part < out_height) compose_rows(part * per_part, out_height, part_scratch[0]);
    for (std::thread& helper : helpers) helper.join();
}

GlyphMask glyph_mask_of(const std::vector<std::uint32_t>& pixels, int w, int h, int margin) {
    int x1 = w, y1 = h, x2 = -1, y2 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alpha_of(pixels[static_cast<std::size_t>(y) * w + x]) > 0) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    GlyphMask mask;
    if (x2 < 0) return mask;
    mask = {x1 - margin, y1 - margin, x2 - x1 + 1, y2 - y1 + 1, {}};
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            mask.coverage.push_back(static_cast<std::uint8_t>(alpha_of(pixels[static_cast<std::size_t>(y) * w + x])));
    return mask;
}
