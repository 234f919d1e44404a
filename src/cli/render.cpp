// tarvilo render: a page of the map set as a PNG picture, composed on the CPU
// by the map view's pixel passes (views/map_picture), shrunk on the way when
// asked. Pictures beyond what image tools take are refused before any work.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"

#include "picture/map_picture.h"

#include <cmath>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

constexpr long long max_picture_side = 16384;

// Where the "?" of the map view comes from: the font beside the map set, as
// the editor takes it, or the one installed with the program.
std::string find_font() {
    if (file_exists("arialbd.ttf")) return "arialbd.ttf";
    std::string installed = installed_share_dir() + "/arialbd.ttf";
    if (file_exists(installed)) return installed;
    fail("--view needs the editor's font: no arialbd.ttf here nor in " + installed_share_dir() +
         " (tarvilo init puts one here)");
}

// The layer the editor makes active when `tarvilo edit` opens the map set on
// this page: the highest chosen layer holding a tile there, so the view is
// dimmed as the editor's first look is; the lowest chosen when none holds one.
int view_active_layer(const MapDocument& map, int page, const bool drawn[3]) {
    int lowest = 0;
    for (int layer = 3; layer >= 1; --layer) {
        if (!drawn[layer - 1]) continue;
        lowest = layer;
        for (int row = 0; row < map.size.map_rows; ++row)
            for (int col = 0; col < map_row_cells(row, map.size.map_cols); ++col)
                if (map.cell(layer, page, row, col) >= 0) return layer;
    }
    return lowest;
}

int shrunk(int size, double scale) { return std::max(1, static_cast<int>(std::lround(size * scale))); }

}  // namespace

int run_render(const RenderOptions& options) {
    const std::unique_ptr<MapDocument> read = read_map_set_here();
    const MapDocument& map = *read;
    const MapSize& s = map.size;
    if (options.page > s.pages)
        fail("page " + std::to_string(options.page) + " is not in use: the map set has " + std::to_string(s.pages) +
             " pages");

    MapPictureSpec layout;
    layout.tile_width = s.tile_width;
    layout.tile_height = s.tile_height;
    layout.map_cols = s.map_cols;
    layout.map_rows = s.map_rows;
    layout.view = options.view;
    const std::string& l = options.layers;
    for (int layer = 1; layer <= 3; ++layer) {
        char digit = static_cast<char>('0' + layer);
        layout.layer_drawn[layer - 1] = l.size() == 1 ? l[0] == digit : (digit >= l[0] && digit <= l[2]);
    }
    const int page = options.page;
    if (layout.view) layout.active_layer = view_active_layer(map, page, layout.layer_drawn);
    layout.cell = [&map, page](int layer, int row, int col) { return map.cell(layer, page, row, col); };

    long long width = picture_width(layout), height = picture_height(layout);
    int out_w = shrunk(static_cast<int>(width), options.scale), out_h = shrunk(static_cast<int>(height), options.scale);
    if (out_w > max_picture_side || out_h > max_picture_side) {
        double fits = static_cast<double>(max_picture_side) / std::max(width, height);
        char hint[64];
        std::snprintf(hint, sizeof hint, "%.4g", std::floor(fits * 1e4) / 1e4);
        fail("the picture would be " + std::to_string(out_w) + " x " + std::to_string(out_h) + " pixels, more than " +
             std::to_string(max_picture_side) + " on a side; shrink it with --scale " + hint + " or less");
    }

    // The tile-set, premultiplied for composing; a map set without one draws
    // its one-tile placeholder as the editor does.
    PixelSource tiles;
    if (names_tileset(map.tileset_name) && !file_exists(map.tileset_name))
        fail("the tile-set image " + in_quotes(map.tileset_name) + " is missing");
    if (!tileset_pixels(names_tileset(map.tileset_name), map.tileset_name, s, tiles))
        fail("the tile-set image " + in_quotes(map.tileset_name) + " cannot be decoded");
    layout.tileset = &tiles;

    GlyphMask glyph;
    if (options.view) {
        std::string font = find_font();
        if (!question_mark_glyph(font, s.tile_width, s.tile_height, glyph))
            fail("cannot draw with the font " + in_quotes(font));
        layout.glyph = &glyph;
    }

    const Picture picture = compose_picture(layout, out_w, out_h);

    std::string output = options.output;
    if (output.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "-page-%02d.png", page);
        std::string stem = names_tileset(map.tileset_name) ? fs::path(map.tileset_name).stem().string() : "map";
        output = fs::absolute(stem + name).string();
    }
    save_png(output, picture);
    return 0;
}
