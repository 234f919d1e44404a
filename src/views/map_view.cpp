// The map view: the current page's cells around the scroll position drawn into
// view_bitmap, layer 1 up to the active layer.
// Drawn in a few batched passes that give exactly the picture of the cell-by-cell
// order; those passes are normally painted in memory and uploaded at once.
#include "views/map_view.h"

#include "core/conflicts.h"
#include "core/editor_state.h"
#include "core/map_render.h"
#include "core/still_frames.h"
#include "core/terrain_brush.h"
#include "core/view_geometry.h"
#include "picture/map_picture.h"
#include "picture/map_view_geometry.h"
#include "picture/map_view_pixels.h"
#include "views/texture_upload.h"
#include "views/views.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

int map_view_draw_calls = 0;
int map_view_read_backs = 0;
int map_view_renders = 0;
bool map_view_compose_in_memory = true;

namespace {

const ALLEGRO_COLOR black = {0, 0, 0, 1};
const ALLEGRO_COLOR white = {1, 1, 1, 1};

ALLEGRO_COLOR box_colour() { return al_map_rgb(22, 55, 55); }
ALLEGRO_COLOR glyph_colour() { return al_map_rgb(38, 68, 68); }
// Black at alpha 50: each pixel keeps 205/255 of its colour.
ALLEGRO_COLOR dim_colour() { return al_map_rgba(0, 0, 0, 50); }

// ---- The picture in memory ---------------------------------------------------
//
// While a render composes in memory, the passes below paint into the locked
// view_bitmap instead of drawing: each pass does to every pixel what the
// display's blending does (tiles and pictures are copies of their opaque
// pixels, the dim goes through a table taken from the display itself), and the
// picture goes up in one upload instead of five blended passes over the view.

const int memory_format = ALLEGRO_PIXEL_FORMAT_ARGB_8888;
const PixelTarget* memory_target = nullptr;
PixelSource tile_pixels;    // the part of tileset_bitmap this render uses, read afresh every render
PixelSource marker_pixels;  // the marker picture, read once when it is drawn
struct {
    ALLEGRO_DISPLAY* owner = nullptr;
    bool valid = false;
    DimTable table;
} dim_levels;

std::uint32_t packed(ALLEGRO_COLOR c) {
    unsigned char r, g, b, a;
    al_unmap_rgba(c, &r, &g, &b, &a);
    return pack_rgba(r, g, b, a);
}

PixelRect rect_of(float x1, float y1, float x2, float y2) {
    return {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2)};
}

// Every Allegro drawing call of the renderer goes through one of these, so the
// benchmark can report how many a render makes.
void count_call() { ++map_view_draw_calls; }

void clear_view() {
    if (memory_target)
        return fill_pixels(*memory_target, {0, 0, memory_target->width, memory_target->height}, packed(black));
    count_call();
    al_clear_to_color(black);
}

// Opaque fills, or the dim (the only colour drawn with alpha below 1).
void fill_rect(float x1, float y1, float x2, float y2, ALLEGRO_COLOR colour) {
    if (memory_target && colour.a < 1) return dim_pixels(*memory_target, rect_of(x1, y1, x2, y2), dim_levels.table);
    if (memory_target) return fill_pixels(*memory_target, rect_of(x1, y1, x2, y2), packed(colour));
    count_call();
    al_draw_filled_rectangle(x1, y1, x2, y2, colour);
}

void outline_rect(float x1, float y1, float x2, float y2) {
    count_call();
    al_draw_rectangle(x1, y1, x2, y2, black, 1);
}

void blit_region(ALLEGRO_BITMAP* source, const TileSource& s, int x, int y) {
    count_call();
    al_draw_bitmap_region(source, s.x, s.y, s.w, s.h, x, y, 0);
}

// The small pixel "?" of cells under 20 pixels, one rectangle per run of ink.
void draw_small_question_mark(int x0, int y0, bool counted) {
    const GlyphMask mask = small_question_mark(tile_width, tile_height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width;) {
            int end = x;
            while (end < mask.width && mask.coverage[static_cast<std::size_t>(y) * mask.width + end]) ++end;
            if (end > x) {
                if (counted) count_call();
                al_draw_filled_rectangle(x0 + mask.x + x, y0 + mask.y + y, x0 + mask.x + end, y0 + mask.y + y + 1,
                                         glyph_colour());
            }
            x = std::max(end, x + 1);
        }
}

// The "?" of a marked cell with its corner at (x0, y0); `counted` when it is
// part of the render rather than of the marker picture.
void draw_question_mark(int x0, int y0, bool counted = true) {
    if (small_marker_cell(tile_width, tile_height)) return draw_small_question_mark(x0, y0, counted);
    if (counted) count_call();
    al_draw_text(font_20, glyph_colour(), x0 + tile_width / 2, y0 + tile_height / 3 - 2, ALLEGRO_ALIGN_CENTRE, "?");
}

// The quads of a list in memory: six vertices each, corners in the first and third.
void paint_quads(const std::vector<ALLEGRO_VERTEX>& vertices, ALLEGRO_BITMAP* texture) {
    for (std::size_t i = 0; i + 5 < vertices.size(); i += 6) {
        const ALLEGRO_VERTEX &a = vertices[i], &c = vertices[i + 2];
        PixelRect r = rect_of(a.x, a.y, c.x, c.y);
        if (!texture)
            fill_pixels(*memory_target, r, packed(a.color));
        else if (texture == tileset_bitmap)
            copy_pixels(*memory_target, r, tile_pixels, static_cast<int>(a.u), static_cast<int>(a.v), true);
        else
            copy_pixels(*memory_target, r, marker_pixels, static_cast<int>(a.u), static_cast<int>(a.v), false);
    }
}

void draw_triangles(const std::vector<ALLEGRO_VERTEX>& vertices, ALLEGRO_BITMAP* texture) {
    if (vertices.empty()) return;
    if (memory_target) return paint_quads(vertices, texture);
    count_call();
    al_draw_prim(vertices.data(), nullptr, texture, 0, static_cast<int>(vertices.size()), ALLEGRO_PRIM_TRIANGLE_LIST);
}

// Two triangles covering (x1, y1)-(x2, y2), with texture coordinates from (u, v).
// Quads wholly outside the 800 x 600 view bitmap are left out: they would draw nothing.
void add_quad(std::vector<ALLEGRO_VERTEX>& out, float x1, float y1, float x2, float y2, ALLEGRO_COLOR colour,
              float u = 0, float v = 0) {
    if (x1 >= 800 || y1 >= 600 || x2 <= 0 || y2 <= 0) return;
    float u2 = u + (x2 - x1), v2 = v + (y2 - y1);
    ALLEGRO_VERTEX a{x1, y1, 0, u, v, colour}, b{x2, y1, 0, u2, v, colour};
    ALLEGRO_VERTEX c{x2, y2, 0, u2, v2, colour}, d{x1, y2, 0, u, v2, colour};
    out.insert(out.end(), {a, b, c, a, c, d});
}

int layers_drawn() { return active_layer == 1 ? 1 : active_layer == 2 ? 2 : 3; }

// A hidden layer keeps its place in the order, and the dims over it, but none
// of its own pixels: tiles, and for layer 1 the markers and outlines.
bool layer_shown(int layer) { return layer < 1 || layer > 3 || !layer_hidden[layer]; }

int cell_value(int layer, int row, int col) {
    return get_cell(*layer_cells(layer), cell_index(current_page, row, col));
}

// A cell of the window beyond the grid holds nothing, like an empty cell.
int window_cell_value(int layer, int row, int col) {
    return cell_addressable(row, col) ? cell_value(layer, row, col) : -1;
}

bool has_marker(int row, int col) {
    return layer_shown(1) && cell_addressable(row, col) && row < map_rows && col < map_cols &&
           cell_value(1, row, col) < 0;
}

TileSource source_of(int n) {
    if (!tileset_bitmap) return {0, 0, 0, 0};
    return tile_source(n, tileset_cols, tile_width, tile_height, al_get_bitmap_width(tileset_bitmap),
                       al_get_bitmap_height(tileset_bitmap));
}

// The geometry the passes draw at: the view's own at 1:1, the 1:1 one under it at a step up.
ScreenGeometry drawn_geometry{};
int cell_x(int col) { return cell_screen_x(drawn_geometry, col); }
int cell_y(int row) { return cell_screen_y(drawn_geometry, row); }

// ---- The plain order, cell by cell ----------------------------------------

void draw_tile_plain(int n, int x0, int y0) {
    TileSource s = source_of(n);
    if (!s.empty()) blit_region(tileset_bitmap, s, x0 + 1, y0 + 1);
}

void dim_plain(int x0, int y0) { fill_rect(x0 + 1, y0 + 1, x0 + tile_width, y0 + tile_height, dim_colour()); }

void draw_cell_plain(int row, int col) {
    int tw = tile_width, th = tile_height, x0 = cell_x(col), y0 = cell_y(row);
    if (layer_shown(1)) {
        draw_tile_plain(window_cell_value(1, row, col), x0, y0);
        if (has_marker(row, col)) {
            fill_rect(x0 + 1, y0 + 1, x0 + tw + 3, y0 + th + 1, box_colour());
            draw_question_mark(x0, y0);
        }
        outline_rect(x0 + 1, y0 + 1, x0 + tw + 3, y0 + th + 1);
    }
    for (int layer = 2; layer <= layers_drawn(); ++layer) {
        dim_plain(x0, y0);
        if (layer_shown(layer)) draw_tile_plain(window_cell_value(layer, row, col), x0, y0);
    }
}

void draw_window_plain(const ViewWindow& w) {
    for (int row = w.first_row; row <= w.last_row; ++row)
        for (int col = w.first_col; col <= w.last_col; ++col) draw_cell_plain(row, col);
}

// ---- The batched passes ------------------------------------------------------
//
// What the cell-by-cell order leaves on screen, pixel by pixel, with (u, v) the
// offset from a cell's corner (x0, y0), tw x th the tile size:
// - a marked cell's box covers u 1..tw+2, v 1..th, reaching into the next cell's
//   columns u 0..2 and into the gap row v 0 of the cell below; its "?" may reach
//   down into the cell below as well; its outline then blackens u 0, u tw+2 and
//   the rows v 1 and v th+1 (so the top row of every tile area ends up black);
// - the next cell's outline blackens its own u 0 again, so of the box's spill only
//   the next cell's column u 1 (rows 2..th-1) keeps the box colour, under that
//   cell's own tiles; the "?" reaching into the tile area below lies under that
//   cell's tiles too;
// - nothing drawn later touches the gap row v 0 below a marked cell: it keeps the
//   box and "?" as they were drawn (and u 1 of the row keeps the box colour below
//   the right neighbour of a marked cell);
// - dimming covers only tile areas, and everything outside them is black while
//   the layers are drawn, so one dim over the whole window gives the same pixels.
// A run of marked cells in a row is therefore drawn from one picture of a row of
// marked cells drawn alone, in up to three pieces: before the tiles, and the gap
// row last.

// Reads the part (x, y, w, h) of a video bitmap as it is stored; false when it cannot be locked.
bool read_pixels(ALLEGRO_BITMAP* bitmap, int x, int y, int w, int h, PixelSource& out) {
    ++map_view_read_backs;
    ALLEGRO_LOCKED_REGION* lock = al_lock_bitmap_region(bitmap, x, y, w, h, memory_format, ALLEGRO_LOCK_READONLY);
    if (!lock) return false;
    out.pixels.resize(static_cast<std::size_t>(w) * h);
    out.x = x;
    out.y = y;
    out.width = w;
    out.height = h;
    for (int row = 0; row < h; ++row) {
        auto* from = static_cast<const unsigned char*>(lock->data) + static_cast<long>(row) * lock->pitch;
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(row) * w, from, static_cast<std::size_t>(w) * 4);
    }
    al_unlock_bitmap(bitmap);
    return true;
}

bool is_video_bitmap(ALLEGRO_BITMAP* bitmap) { return !(al_get_bitmap_flags(bitmap) & ALLEGRO_MEMORY_BITMAP); }

struct MarkerPicture {
    ALLEGRO_BITMAP* bitmap = nullptr;
    int tw = 0, th = 0;
    bool overflow = false;  // whether the "?" reaches into the tile area below
    ALLEGRO_FONT* font = nullptr;
    ALLEGRO_DISPLAY* owner = nullptr;
};
MarkerPicture marker;

// Rows of the "?" ink relative to the cell's corner, or false when it does not
// lie where the picture can stand for it: inside the cell's columns u 1..tw-1 and
// in rows 2 to 2 x th - 1 (at most into the tile area of the cell below).
bool question_mark_rows(int tw, int th, int* bottom) {
    if (small_marker_cell(tw, th)) {
        const GlyphMask mask = small_question_mark(tw, th);
        *bottom = mask.y + mask.height - 1;
        return true;
    }
    int bx, by, bw, bh;
    al_get_text_dimensions(font_20, "?", &bx, &by, &bw, &bh);
    int left = tw / 2 - al_get_text_width(font_20, "?") / 2 + bx;
    int top = th / 3 - 2 + by;
    *bottom = top + bh - 1;
    return left >= 2 && left + bw - 1 <= tw - 1 && top >= 2 && *bottom <= 2 * th - 1;
}

// A row of `count` marked cells, each box, "?" and outline drawn in turn on black,
// over v 0..2 x th - 1; the outline column u 0 of the cell after the row is black.
ALLEGRO_BITMAP* draw_marker_picture(int tw, int th, int count) {
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(count * tw + 3, 2 * th);
    if (!bitmap) return nullptr;
    ALLEGRO_BITMAP* target = al_get_target_bitmap();
    al_set_target_bitmap(bitmap);
    al_clear_to_color(black);
    for (int x0 = 0; x0 < count * tw; x0 += tw) {
        al_draw_filled_rectangle(x0 + 1, 1, x0 + tw + 3, th + 1, box_colour());
        draw_question_mark(x0, 0, false);
        al_draw_rectangle(x0 + 1, 1, x0 + tw + 3, th + 1, black, 1);
    }
    al_draw_filled_rectangle(count * tw, 0, count * tw + 1, th + 1, black);
    al_set_target_bitmap(target);
    return bitmap;
}

ALLEGRO_BITMAP* marker_bitmap() {
    // a display closed since the picture was made turned it into a memory bitmap
    if (marker.bitmap && marker.tw == tile_width && marker.th == tile_height && marker.font == font_20 &&
        marker.owner == display && !(al_get_bitmap_flags(marker.bitmap) & ALLEGRO_MEMORY_BITMAP))
        return marker.bitmap;
    if (marker.bitmap) al_destroy_bitmap(marker.bitmap);
    marker = {};
    marker_pixels = {};
    int tw = tile_width, th = tile_height, bottom = 0;
    if (tw < 3 || th < 3 || !font_20 || !question_mark_rows(tw, th, &bottom)) return nullptr;
    ALLEGRO_BITMAP* bitmap = draw_marker_picture(tw, th, 800 / tw + 2);  // a whole window row
    if (!bitmap) return nullptr;
    marker = {bitmap, tw, th, bottom >= th + 2, font_20, display};
    // composing in memory copies it, which is what drawing it does only where it is opaque
    int w = al_get_bitmap_width(bitmap), h = al_get_bitmap_height(bitmap);
    if (!read_pixels(bitmap, 0, 0, w, h, marker_pixels) ||
        !std::all_of(marker_pixels.pixels.begin(), marker_pixels.pixels.end(),
                     [](std::uint32_t p) { return alpha_of(p) == 255; }))
        marker_pixels = {};
    return bitmap;
}

std::vector<ALLEGRO_VERTEX> batch;
std::vector<ALLEGRO_VERTEX> last_batch;  // the marker pieces drawn after the layers
std::vector<ALLEGRO_VERTEX> box_pixels;
std::vector<char> marked;  // has_marker of every window cell

bool marked_at(const ViewWindow& w, int row, int col) {
    if (row < w.first_row || row > w.last_row || col < w.first_col || col > w.last_col) return false;
    int width = w.last_col - w.first_col + 1;
    return marked[(row - w.first_row) * width + (col - w.first_col)];
}

void find_markers(const ViewWindow& w) {
    marked.clear();
    for (int row = w.first_row; row <= w.last_row; ++row)
        for (int col = w.first_col; col <= w.last_col; ++col) marked.push_back(has_marker(row, col));
}

// Copies the picture's (u, v)..(u + width, v + height) to the same offset from the cell's corner.
void add_piece(std::vector<ALLEGRO_VERTEX>& out, int x0, int y0, int u, int v, int width, int height) {
    add_quad(out, x0 + u, y0 + v, x0 + u + width, y0 + v + height, white, u, v);
}

// The pieces of `count` marked cells in a row from (row, col) on.
void add_marker_run(const ViewWindow& w, int row, int col, int count) {
    int tw = tile_width, th = tile_height, x0 = cell_x(col), y0 = cell_y(row);
    add_piece(batch, x0, y0, 1, 2, count * tw + 1, th - 2);
    if (marker.overflow) add_piece(row < w.last_row ? batch : last_batch, x0, y0, 1, th + 2, count * tw - 1, th - 2);
    add_piece(last_batch, x0, y0, 1, th, count * tw - 1, 1);
    int x_end = x0 + count * tw;  // the first cell after the run
    add_quad(box_pixels, x_end + 1, y0 + th, x_end + 2, y0 + th + 1, box_colour());
}

// Row by row, so a "?" reaching into the cell below lies under that cell's own box.
void draw_markers(const ViewWindow& w, ALLEGRO_BITMAP* picture) {
    batch.clear();
    last_batch.clear();
    box_pixels.clear();
    for (int row = w.first_row; row <= w.last_row; ++row)
        for (int col = w.first_col; col <= w.last_col;) {
            int end = col;
            while (end <= w.last_col && marked_at(w, row, end)) ++end;
            if (end > col) add_marker_run(w, row, col, end - col);
            col = std::max(end, col + 1);
        }
    draw_triangles(batch, picture);
}

void draw_layer_tiles(const ViewWindow& w, int layer) {
    if (!tileset_bitmap || tileset_cols <= 0 || !layer_shown(layer)) return;
    batch.clear();
    for (int row = w.first_row; row <= w.last_row; ++row)
        for (int col = w.first_col; col <= w.last_col; ++col) {
            TileSource s = source_of(window_cell_value(layer, row, col));
            if (s.empty()) continue;
            float x = cell_x(col) + 1, y = cell_y(row) + 1;
            add_quad(batch, x, y, x + s.w, y + s.h, white, s.x, s.y);
        }
    draw_triangles(batch, tileset_bitmap);
}

// The outlines' top rows: the first row of every tile area turns black.
void draw_outline_rows(const ViewWindow& w) {
    if (!layer_shown(1)) return;
    batch.clear();
    for (int row = w.first_row; row <= w.last_row; ++row) {
        float y = cell_y(row) + 1;
        add_quad(batch, 0, y, 800, y + 1, black);
    }
    draw_triangles(batch, nullptr);
}

// One dim over the window's tile areas and the black lines between them.
void dim_window(const ViewWindow& w) {
    int left = std::max(0, cell_x(w.first_col) + 1), top = std::max(0, cell_y(w.first_row) + 1);
    int bottom = std::min(600, cell_y(w.last_row) + tile_height);
    fill_rect(left, top, 800, bottom, dim_colour());
}

void draw_window_batched(const ViewWindow& w, ALLEGRO_BITMAP* picture) {
    find_markers(w);
    draw_markers(w, picture);
    draw_layer_tiles(w, 1);
    draw_outline_rows(w);
    for (int layer = 2; layer <= layers_drawn(); ++layer) {
        dim_window(w);
        draw_layer_tiles(w, layer);
    }
    draw_triangles(last_batch, picture);
    draw_triangles(box_pixels, nullptr);
}

// ---- The rest of the render -------------------------------------------------

void black_out_beyond_small_map() {
    if (!map_fits_view(map_cols, map_rows, tile_width, tile_height)) return;
    int w = map_cols * tile_width, h = map_rows * tile_height;
    fill_rect(w, 0, 800, 450, black);
    fill_rect(0, h, 800, 450, black);
}

// ---- Composing in memory -------------------------------------------------------

// Tiles blend as copies of their opaque pixels and the dim as the table only
// with the premultiplied alpha blending every bitmap is drawn with by default.
bool default_blending() {
    int op, src, dst, alpha_op, alpha_src, alpha_dst;
    al_get_separate_blender(&op, &src, &dst, &alpha_op, &alpha_src, &alpha_dst);
    return op == ALLEGRO_ADD && src == ALLEGRO_ONE && dst == ALLEGRO_INVERSE_ALPHA && alpha_op == ALLEGRO_ADD &&
           alpha_src == ALLEGRO_ONE && alpha_dst == ALLEGRO_INVERSE_ALPHA;
}

// A 256 x 1 video bitmap in view_bitmap's format, or null.
ALLEGRO_BITMAP* create_probe() {
    int flags = al_get_new_bitmap_flags(), format = al_get_new_bitmap_format();
    al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
    al_set_new_bitmap_format(al_get_bitmap_format(view_bitmap));
    ALLEGRO_BITMAP* probe = al_create_bitmap(256, 1);
    al_set_new_bitmap_flags(flags);
    al_set_new_bitmap_format(format);
    return probe;
}

// What one dim does to every colour level, as this display blends it: the 256
// grey levels dimmed on the display and read back.
bool measure_dim(DimTable& table) {
    ALLEGRO_BITMAP* probe = create_probe();
    if (!probe) return false;
    bool measured = false;
    if (ALLEGRO_LOCKED_REGION* lock = al_lock_bitmap(probe, memory_format, ALLEGRO_LOCK_WRITEONLY)) {
        auto* levels = static_cast<std::uint32_t*>(lock->data);
        for (int i = 0; i < 256; ++i) levels[i] = pack_rgba(i, i, i, 255);
        al_unlock_bitmap(probe);
        al_set_target_bitmap(probe);
        al_draw_filled_rectangle(0, 0, 256, 1, dim_colour());
        al_set_target_bitmap(view_bitmap);
        PixelSource dimmed;
        measured = read_pixels(probe, 0, 0, 256, 1, dimmed);
        for (int i = 0; measured && i < 256; ++i) {
            std::uint32_t p = dimmed.pixels[i];
            measured = alpha_of(p) == 255;
            for (int channel = 0; channel < 3; ++channel) table.level[channel][i] = (p >> (8 * channel)) & 0xff;
        }
    }
    al_destroy_bitmap(probe);
    return measured;
}

bool dim_measured() {
    if (dim_levels.owner != display) {
        dim_levels.owner = display;
        dim_levels.valid = measure_dim(dim_levels.table);
    }
    return dim_levels.valid;
}

// The rectangle of the tile-set that the window's tiles of the drawn layers come from.
PixelRect used_tile_area(const ViewWindow& w) {
    PixelRect area{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (int layer = 1; layer <= layers_drawn(); ++layer)
        if (layer_shown(layer))
            for (int row = w.first_row; row <= w.last_row; ++row)
                for (int col = w.first_col; col <= w.last_col; ++col) {
                    TileSource s = source_of(window_cell_value(layer, row, col));
                    if (s.empty()) continue;
                    area = {std::min(area.x1, s.x), std::min(area.y1, s.y), std::max(area.x2, s.x + s.w),
                            std::max(area.y2, s.y + s.h)};
                }
    return area;
}

// The tile-set is read every render: it can be replaced by another image at
// the same address, or changed in place, without the view being told.
bool read_used_tiles(const ViewWindow& w) {
    tile_pixels.pixels.clear();  // its memory is kept for the next read
    tile_pixels.width = tile_pixels.height = 0;
    if (!tileset_bitmap || tileset_cols <= 0) return true;
    if (!is_video_bitmap(tileset_bitmap)) return false;
    PixelRect area = used_tile_area(w);
    if (area.x1 >= area.x2 || area.y1 >= area.y2) return true;
    return read_pixels(tileset_bitmap, area.x1, area.y1, area.x2 - area.x1, area.y2 - area.y1, tile_pixels) &&
           copy_or_nothing_pixels(tile_pixels.pixels);
}

bool can_compose_in_memory(const ViewWindow& w) {
    return map_view_compose_in_memory && is_video_bitmap(view_bitmap) && !marker_pixels.pixels.empty() &&
           default_blending() && dim_measured() && read_used_tiles(w);
}

void paint_view(const PixelTarget& target, const ViewWindow& w, ALLEGRO_BITMAP* picture) {
    memory_target = &target;
    clear_view();
    draw_window_batched(w, picture);
    black_out_beyond_small_map();
    memory_target = nullptr;
}

// The composed view and tile_pixels' memory are kept from one render to the
// next (fresh memory costs a page fault per 4 kB, milliseconds a render) and
// handed back by release_map_view_memory once the view rests.
std::vector<std::uint32_t> view_pixels;

// Straight into view_bitmap's texture, painted bottom row first as the texture keeps it.
bool compose_into_texture(const ViewWindow& w, ALLEGRO_BITMAP* picture) {
    if (!texture_upload_ready(view_bitmap) || al_get_bitmap_format(view_bitmap) != memory_format) return false;
    int width = al_get_bitmap_width(view_bitmap), height = al_get_bitmap_height(view_bitmap);
    view_pixels.resize(static_cast<std::size_t>(width) * height);
    auto* bytes = reinterpret_cast<unsigned char*>(view_pixels.data());
    paint_view({bytes + static_cast<std::size_t>(height - 1) * width * 4, -width * 4, width, height}, w, picture);
    upload_texture(view_bitmap, bytes);
    return true;
}

// The batched passes painted in memory, which one upload then puts on the
// display; false when the view must be drawn instead (also on displays that
// are not OpenGL).
bool compose_in_memory(const ViewWindow& w, ALLEGRO_BITMAP* picture) {
    if (!can_compose_in_memory(w)) return false;
    if (!compose_into_texture(w, picture)) return false;
    count_call();  // the upload
    return true;
}

// The cells of the current page that a merge left in conflict, outlined in
// red over whatever the passes drew, and the cells painted with terrain the
// set has no tile for; a pass of its own, run only while there are any.
const ALLEGRO_COLOR conflict_red = {1.0f, 60 / 255.0f, 60 / 255.0f, 1};

// Below 1:1 a cell drawn this many pixels a side or more keeps its 2-pixel
// outline, inside the cell; a smaller one is filled instead.
constexpr int shrunk_outline_side = 6;

// A cell's mark: at 1:1 (and on the 1:1 picture a step up repeats) the 2-pixel
// outline from (x + 2, y + 2); below 1:1, over the shrunk picture, where a cell
// at 1/8 may be only 2 pixels across, the outline on the 2 pixels just inside
// the cell's rectangle while it leaves some of the cell to see, else the cell's
// rectangle filled, at least 2 x 2 pixels, so every marked cell stays in sight.
void mark_cell(const ScreenRect& r, bool shrunk, ALLEGRO_COLOR colour) {
    count_call();
    if (!shrunk) return al_draw_rectangle(r.x + 2, r.y + 2, r.x + r.width, r.y + r.height, colour, 2);
    const float x1 = r.x, y1 = r.y, x2 = r.x + std::max(2, r.width), y2 = r.y + std::max(2, r.height);
    if (r.width < shrunk_outline_side || r.height < shrunk_outline_side)
        return al_draw_filled_rectangle(x1, y1, x2, y2, colour);
    al_draw_filled_rectangle(x1, y1, x2, y1 + 2, colour);
    al_draw_filled_rectangle(x1, y2 - 2, x2, y2, colour);
    al_draw_filled_rectangle(x1, y1 + 2, x1 + 2, y2 - 2, colour);
    al_draw_filled_rectangle(x2 - 2, y1 + 2, x2, y2 - 2, colour);
}

bool rect_in_sight(const ScreenRect& r) {
    return r.x + r.width >= 0 && r.x <= view_screen_width && r.y + r.height >= 0 && r.y <= view_screen_height;
}

void outline_conflicts(const ScreenGeometry& g) {
    const bool shrunk = g.shrink > 1;
    for (const ConflictCell& cell : conflict_cells) {
        if (cell.page != current_page || !conflict_open(cell) || !layer_shown(cell.layer)) continue;
        const ScreenRect r = cell_rect(g, {cell.row, cell.column});
        if (rect_in_sight(r)) mark_cell(r, shrunk, conflict_red);
    }
    // Cells painted with terrain that the set has no tile for, in orange, while they hold the tile they were given.
    const ALLEGRO_COLOR orange = al_map_rgb(255, 160, 0);
    for (const TerrainGap& gap : terrain_gaps) {
        if (gap.page != current_page || !layer_shown(gap.layer) || gap.row >= map_rows || gap.column >= map_cols)
            continue;
        const LayerGrid* grid = layer_cells(gap.layer);
        if (!grid || get_cell(*grid, cell_index(gap.page, gap.row, gap.column)) != gap.tile) continue;
        const ScreenRect r = cell_rect(g, {gap.row, gap.column});
        if (rect_in_sight(r)) mark_cell(r, shrunk, orange);
    }
}

// One tile of the tile-set drawn into a w x h box, or the empty cell's colour for -1.
void draw_small_tile(std::int32_t tile, float x, float y, float w, float h) {
    if (tile < 0 || tileset_cols <= 0) {
        al_draw_filled_rectangle(x, y, x + w, y + h, box_colour());
    } else {
        const int sx = (tile % tileset_cols) * tile_width, sy = (tile / tileset_cols) * tile_height;
        al_draw_filled_rectangle(x, y, x + w, y + h, black);
        al_draw_scaled_bitmap(tileset_bitmap, sx, sy, tile_width - 1, tile_height - 1, x, y, w, h, 0);
    }
    count_call();
}

// The conflict N went to: its base, ours and theirs tiles at half size (at
// least 8 pixels) in a strip beside the cell, right of it where that fits,
// left of it otherwise, each under the digit of its Ctrl key.
void draw_conflict_sides(const ScreenGeometry& g, const ConflictCell& cell) {
    if (cell.page != current_page || !layer_shown(cell.layer) || !tileset_bitmap) return;
    const float w = std::max(8, tile_width / 2), h = std::max(8, tile_height / 2);
    const float strip_w = 3 * w + 16, strip_h = h + 22;
    const ScreenRect r = cell_rect(g, {cell.row, cell.column});
    const int x0 = r.x, y0 = r.y;
    float x = x0 + r.width + 4;
    if (x + strip_w > 800) x = x0 - strip_w - 2;
    const float y = std::clamp<float>(y0, 0, 450 - strip_h);
    al_draw_filled_rectangle(x, y, x + strip_w, y + strip_h, al_map_rgb(30, 30, 30));
    al_draw_rectangle(x + 0.5f, y + 0.5f, x + strip_w - 0.5f, y + strip_h - 0.5f, conflict_red, 1);
    const std::int32_t sides[3] = {cell.base, cell.ours, cell.theirs};
    for (int i = 0; i < 3; ++i) {
        const float tx = x + 4 + i * (w + 4);
        if (font_14) al_draw_textf(font_14, white, tx + w / 2, y + 2, ALLEGRO_ALIGN_CENTRE, "%d", i + 1);
        draw_small_tile(sides[i], tx, y + 18, w, h);
    }
    count_call();
}

// "conflict K of N" at the view's lower left while conflicts are listed, and
// above it the current one's tiles named; the count follows what is taken and painted.
void draw_conflict_line(int y, const std::string& text) {
    const int width = al_get_text_width(font_16, text.c_str());
    al_draw_filled_rectangle(4, y - 1, 12 + width, y + 20, al_map_rgba(0, 0, 0, 180));
    al_draw_text(font_16, conflict_red, 8, y, ALLEGRO_ALIGN_LEFT, text.c_str());
    count_call();
}

void draw_conflict_count() {
    if (!font_16) return;
    const int open = open_conflict_count();
    const ConflictCell* current = current_conflict();
    if (current) {
        const auto name = [](std::int32_t tile) { return tile < 0 ? std::string("empty") : std::to_string(tile); };
        draw_conflict_line(404, "base " + name(current->base) + ", ours " + name(current->ours) + ", theirs " +
                                    name(current->theirs) + ": Ctrl+1, 2, 3");
        draw_conflict_line(428, "conflict " + std::to_string(current_conflict_place()) + " of " + std::to_string(open));
    } else if (open > 0) {
        draw_conflict_line(428,
                           std::to_string(open) + (open == 1 ? " conflict" : " conflicts") + ": N goes to the next");
    } else {
        draw_conflict_line(428, "no conflict open: Save clears the list");
    }
}

// Drawn after the outlines (and, above 1:1, after the picture is repeated), at the screen's own size.
void draw_conflict_notes(const ScreenGeometry& g) {
    if (const ConflictCell* current = current_conflict()) draw_conflict_sides(g, *current);
    draw_conflict_count();
}

// ---- Zoom steps ---------------------------------------------------------------

// A step up: the 1:1 picture drawn into view_bitmap, its pixels repeated
// `scale` times a side through a second bitmap, nearest to nearest.
struct {
    ALLEGRO_BITMAP* bitmap = nullptr;
    ALLEGRO_DISPLAY* owner = nullptr;
} repeat_scratch;

void repeat_pixels(const ScreenGeometry& g) {
    if (!repeat_scratch.bitmap || repeat_scratch.owner != display) {
        if (repeat_scratch.bitmap) al_destroy_bitmap(repeat_scratch.bitmap);
        const int flags = al_get_new_bitmap_flags(), format = al_get_new_bitmap_format();
        al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
        al_set_new_bitmap_format(al_get_bitmap_format(view_bitmap));
        repeat_scratch = {al_create_bitmap(view_screen_width, view_screen_height), display};
        al_set_new_bitmap_flags(flags);
        al_set_new_bitmap_format(format);
        if (!repeat_scratch.bitmap) return;
    }
    const int k = g.scale, ox = g.scroll_x - screen_to_map(g.scroll_x, k) * k;
    const int oy = g.scroll_y - screen_to_map(g.scroll_y, k) * k;
    const int w = (view_screen_width + ox + k - 1) / k, h = (view_screen_height + oy + k - 1) / k;
    int op, src, dst;
    al_get_blender(&op, &src, &dst);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_set_target_bitmap(repeat_scratch.bitmap);
    al_draw_scaled_bitmap(view_bitmap, 0, 0, w, h, -ox, -oy, w * k, h * k, 0);
    al_set_target_bitmap(view_bitmap);
    al_draw_bitmap(repeat_scratch.bitmap, 0, 0, 0);
    al_set_blender(op, src, dst);
    count_call();
    count_call();
}

// A step down: the view composed on the CPU as `tarvilo render --view` composes
// the map, shrunk by its box filter, and written into view_bitmap.
PixelSource whole_tileset;
std::vector<std::uint32_t> shrunk_pixels;
struct {
    GlyphMask mask;
    int tw = 0, th = 0;
    ALLEGRO_FONT* font = nullptr;
    bool valid = false;
} shrunk_glyph;

// The "?" as coverage levels, drawn with the view's own font where the view puts it.
const GlyphMask* view_glyph() {
    if (shrunk_glyph.valid && shrunk_glyph.tw == tile_width && shrunk_glyph.th == tile_height &&
        shrunk_glyph.font == font_20)
        return &shrunk_glyph.mask;
    shrunk_glyph = {};
    if (small_marker_cell(tile_width, tile_height)) {
        shrunk_glyph.mask = small_question_mark(tile_width, tile_height);
    } else {
        if (!font_20) return nullptr;
        const int margin = 64, w = tile_width + 2 * margin, h = tile_height + 2 * margin;
        const int flags = al_get_new_bitmap_flags();
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
        al_set_new_bitmap_flags(flags);
        if (!bitmap) return nullptr;
        ALLEGRO_BITMAP* before = al_get_target_bitmap();
        al_set_target_bitmap(bitmap);
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));
        al_draw_text(font_20, white, margin + tile_width / 2, margin + tile_height / 3 - 2, ALLEGRO_ALIGN_CENTRE, "?");
        al_set_target_bitmap(before);
        PixelSource drawn;
        const bool read = read_pixels(bitmap, 0, 0, w, h, drawn);
        al_destroy_bitmap(bitmap);
        if (!read) return nullptr;
        shrunk_glyph.mask = glyph_mask_of(drawn.pixels, w, h, margin);
    }
    shrunk_glyph.tw = tile_width;
    shrunk_glyph.th = tile_height;
    shrunk_glyph.font = font_20;
    shrunk_glyph.valid = true;
    return &shrunk_glyph.mask;
}

bool draw_shrunk_view(const ScreenGeometry& g) {
    whole_tileset.pixels.clear();
    whole_tileset.width = whole_tileset.height = 0;
    if (tileset_bitmap && !read_pixels(tileset_bitmap, 0, 0, al_get_bitmap_width(tileset_bitmap),
                                       al_get_bitmap_height(tileset_bitmap), whole_tileset))
        return false;
    MapPictureSpec layout;
    layout.tile_width = tile_width;
    layout.tile_height = tile_height;
    layout.map_cols = map_cols;
    layout.map_rows = map_rows;
    layout.cell = [](int layer, int row, int col) {
        return cell_addressable(row, col) ? static_cast<std::int32_t>(cell_value(layer, row, col)) : -1;
    };
    layout.tileset = tileset_bitmap && tileset_cols > 0 ? &whole_tileset : nullptr;
    layout.tiles_copy_or_nothing = copy_or_nothing_pixels(whole_tileset.pixels);
    layout.view = true;
    layout.glyph = view_glyph();
    layout.active_layer = layers_drawn();
    for (int layer = 1; layer <= 3; ++layer) layout.hidden[layer - 1] = !layer_shown(layer);
    const int d = g.shrink, width = al_get_bitmap_width(view_bitmap), height = al_get_bitmap_height(view_bitmap);
    if (texture_upload_ready(view_bitmap) && al_get_bitmap_format(view_bitmap) == memory_format &&
        width == view_screen_width && height >= view_screen_height) {
        // straight into the texture's layout, bottom row first, the rows below the view black
        view_pixels.resize(static_cast<std::size_t>(width) * height);
        std::fill(view_pixels.begin(), view_pixels.begin() + static_cast<long>(height - view_screen_height) * width,
                  packed(black));
        compose_map_view_part(layout, g.scroll_x * d, g.scroll_y * d, d, view_screen_width, view_screen_height,
                              view_pixels.data() + static_cast<std::size_t>(height - 1) * width, -width);
        upload_texture(view_bitmap, view_pixels.data());
        count_call();  // the upload
        return true;
    }
    shrunk_pixels.resize(static_cast<std::size_t>(view_screen_width) * view_screen_height);
    compose_map_view_part(layout, g.scroll_x * d, g.scroll_y * d, d, view_screen_width, view_screen_height,
                          shrunk_pixels.data());
    ALLEGRO_LOCKED_REGION* lock = al_lock_bitmap(view_bitmap, memory_format, ALLEGRO_LOCK_WRITEONLY);
    if (!lock) return false;
    for (int y = 0; y < height; ++y) {
        auto* to = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(lock->data) +
                                                    static_cast<long>(y) * lock->pitch);
        if (y < view_screen_height)
            std::memcpy(to, shrunk_pixels.data() + static_cast<std::size_t>(y) * view_screen_width,
                        view_screen_width * sizeof(std::uint32_t));
        else
            std::fill(to, to + view_screen_width, packed(black));
    }
    al_unlock_bitmap(view_bitmap);
    count_call();  // the upload
    return true;
}

void draw_view() {
    al_set_target_bitmap(view_bitmap);
    ViewWindow w{};
    bool cells = tile_width > 0 && tile_height > 0;
    const ScreenGeometry view = map_view_geometry();
    if (cells && view.shrink > 1 && draw_shrunk_view(view)) {
        // below 1:1 the marks go over the shrunk picture, each one in sight however small its cell
        if (!conflict_cells.empty() || !terrain_gaps.empty()) outline_conflicts(view);
        if (!conflict_cells.empty()) draw_conflict_notes(view);
        al_set_target_backbuffer(display);
        return;
    }
    drawn_geometry = view.scale > 1 ? map_view_1to1_geometry() : view;
    if (cells) w = visible_cells(drawn_geometry);
    ALLEGRO_BITMAP* picture = cells ? marker_bitmap() : nullptr;
    if (!picture || !compose_in_memory(w, picture)) {
        clear_view();
        if (cells) {
            if (picture)
                draw_window_batched(w, picture);
            else
                draw_window_plain(w);
            black_out_beyond_small_map();
        }
    }
    // above 1:1 the outlines are the 1:1 picture's, repeated with it
    if (cells && (!conflict_cells.empty() || !terrain_gaps.empty())) outline_conflicts(drawn_geometry);
    if (cells && view.scale > 1) repeat_pixels(view);
    // the current conflict's tiles and the count at the screen's own size, at every step
    if (cells && !conflict_cells.empty()) draw_conflict_notes(view);
    al_set_target_backbuffer(display);
}

}  // namespace

void release_map_view_memory() {
    view_pixels = std::vector<std::uint32_t>();  // "= {}" would keep the memory
    tile_pixels = {};
    shrunk_pixels = std::vector<std::uint32_t>();
    whole_tileset = {};
    release_map_view_part_memory();
}

std::size_t map_view_memory_bytes() {
    return (view_pixels.capacity() + tile_pixels.pixels.capacity() + shrunk_pixels.capacity() +
            whole_tileset.pixels.capacity()) *
               sizeof(std::uint32_t) +
           map_view_part_memory_bytes();
}

// Before start-up there is no view bitmap, and nothing is drawn.
void draw_map_view() {
    ++map_view_renders;
    forget_shown_frame();
    map_view_draw_calls = 0;
    map_view_read_backs = 0;
    if (view_bitmap && display) draw_view();
}

void render_map_view() {
    draw_map_view();
    count_tiles();
}
