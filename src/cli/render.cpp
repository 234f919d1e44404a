// tarvilo render: a page of the map set as a PNG picture, composed on the CPU
// by the map view's pixel passes (views/map_picture), scaled on the way when
// asked, and written row by row as it is made: only the page drawn is read
// into memory, and no picture is held whole.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"

#include "picture/map_picture.h"

#include <cmath>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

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

long long shrunk(long long size, double scale) {
    const double scaled = std::round(static_cast<double>(size) * scale);
    return scaled >= 9e18 ? static_cast<long long>(9e18) : std::max(1LL, static_cast<long long>(scaled));
}

}  // namespace

int run_render(const RenderOptions& options) {
    // Only the page drawn is kept: the pages before it are read past.
    MapSetReader reader;
    const std::unique_ptr<MapDocument> read = open_map_set_here(reader);
    if (options.page > reader.size.pages) {
        close_map_set(reader);
        fail("page " + std::to_string(options.page) + " is not in use: the map set has " +
             std::to_string(reader.size.pages) + " pages");
    }
    read_map_set_page(reader, options.page, *read);
    const MapDocument& map = *read;
    const MapSize& s = map.size;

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

    // Rows are written as they are made: any picture PNG holds can be drawn.
    const long long width = picture_width(layout), height = picture_height(layout);
    const long long out_w = shrunk(width, options.scale), out_h = shrunk(height, options.scale);
    if (out_w > max_png_side || out_h > max_png_side)
        fail("the picture would be " + std::to_string(out_w) + " x " + std::to_string(out_h) + " pixels, more than " +
             std::to_string(max_png_side) + " on a side, which PNG cannot hold; shrink it with --scale");

    // The tile-set, premultiplied for composing; a map set without one draws
    // its one-tile placeholder as the editor does.
    PixelSource tiles;
    if (names_tileset(map.tileset_name) && !file_exists(map.tileset_name))
        fail("the tile-set image " + in_quotes(map.tileset_name) + " is missing");
    std::string fault;
    if (!tileset_pixels(names_tileset(map.tileset_name), map.tileset_name, s, tiles, &fault))
        fail("the tile-set image " + in_quotes(map.tileset_name) + " " + fault);
    layout.tileset = &tiles;

    GlyphMask glyph;
    if (options.view) {
        std::string font = find_font();
        if (!question_mark_glyph(font, s.tile_width, s.tile_height, glyph))
            fail("cannot draw with the font " + in_quotes(font));
        layout.glyph = &glyph;
    }

    std::string output = options.output;
    if (output.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "-page-%02d.png", page);
        std::string stem = names_tileset(map.tileset_name) ? fs::path(map.tileset_name).stem().string() : "map";
        output = fs::absolute(stem + name).string();
    }
    compose_picture_to_png(layout, out_w, out_h, output);
    return 0;
}
