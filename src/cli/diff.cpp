// tarvilo diff: two map sets, or two map files of one layer, compared cell by
// cell and told as rectangles of changed cells; as git's external diff
// command too, and as a picture of the new page with the changed cells outlined.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"
#include "cli/mapped_file.h"

#include "model/map_diff.h"
#include "model/map_side.h"

#include "picture/map_picture.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr long long max_picture_side = 16384;

// One side as named on the command line, and what was read of it.
struct Side {
    std::string path;  // the file or directory read
    std::string name;  // the name its kind comes from (git's path for its temporary copies)
    bool empty = false;
    MappedFile files[3];
    MapSide bytes;  // views of files
    std::unique_ptr<MapDocument> doc = std::make_unique<MapDocument>();
    std::string fault;
};

// Maps the files of a side: a directory's map set, or one map file whose
// layer its name gives. A missing path, /dev/null and an empty file are empty sides.
void take_side_bytes(Side& side) {
    std::error_code error;
    const fs::file_status status = fs::status(side.path, error);
    if (side.path == "/dev/null" || !fs::exists(status)) {
        side.empty = true;
        return;
    }
    if (fs::is_directory(status)) {
        // map1.txt first: its size line bounds the other two.
        MapSize set_size;
        bool sized = false;
        for (int layer = 0; layer < 3; ++layer) {
            const std::string file = (fs::path(side.path) / map_file_names[layer]).string();
            side.bytes.labels[layer] = file;
            if (layer > 0 && (!side.bytes.present[0] || !fs::exists(fs::symlink_status(file, error)))) {
                side.bytes.present[layer] = false;
                continue;
            }
            const auto judge = [&](std::string_view head, std::uint64_t file_size) {
                if (layer == 0) sized = map1_head_size(head, set_size);
                return map_file_size_fault(file, head, file_size, layer + 1, layer > 0 && sized ? &set_size : nullptr);
            };
            side.bytes.present[layer] = side.files[layer].map(file, map_file_head_bytes, judge);
            side.bytes.files[layer] = side.files[layer].bytes();
            if (!side.bytes.present[layer] && (layer > 0 || fs::exists(fs::symlink_status(file, error)))) {
                side.fault = side.files[layer].fault();
                return;
            }
        }
        if (!side.bytes.present[0]) side.fault = side.path + " holds no map1.txt: not a map set";
        return;
    }
    const int layer = map_file_layer(fs::path(side.name).filename().string());
    if (layer == 0) {
        side.fault =
            "cannot tell which layer " + side.path + " holds: a map file alone is named map1.txt, map2.txt or map3.txt";
        return;
    }
    const auto judge = [&](std::string_view head, std::uint64_t file_size) {
        return map_file_size_fault(side.path, head, file_size, layer);
    };
    if (!side.files[layer - 1].map(side.path, map_file_head_bytes, judge)) {
        side.fault = side.files[layer - 1].fault();
        return;
    }
    side.bytes.files[layer - 1] = side.files[layer - 1].bytes();
    side.empty = side.bytes.files[layer - 1].empty();
    side.bytes.present[0] = false;
    side.bytes.present[layer - 1] = true;
    side.bytes.lone_layer = layer;
    side.bytes.labels[layer - 1] = side.path;
}

// Reads one side into its document. The one place that turns map files into
// a document here, so that the command line's common reader can take its place.
void read_side(Side& side) {
    take_side_bytes(side);
    if (!side.fault.empty() || side.empty) return;
    for (LayerGrid& grid : side.doc->layers) use_huge_pages(grid);  // read whole and dropped at the end
    side.bytes.hand_back = true;                                    // the files are mapped for this read alone
    side.fault = read_map_side(side.bytes, *side.doc);
    for (MappedFile& file : side.files) file.drop();
    for (std::string_view& bytes : side.bytes.files) bytes = {};
}

// Both sides at once: each is read on its own thread.
void read_sides(Side& before, Side& after) {
    std::thread reader([&before] { read_side(before); });
    read_side(after);
    reader.join();
    if (!before.fault.empty()) fail(before.fault, 2);
    if (!after.fault.empty()) fail(after.fault, 2);
    // Lone files of two layers (git's rename of map2.txt to map3.txt) compare
    // as one layer emptied and the other painted.
    if (!before.empty && !after.empty && (before.bytes.lone_layer == 0) != (after.bytes.lone_layer == 0))
        fail(before.path + " and " + after.path +
                 " cannot be compared: compare a map set with a map set, or a map file with a map file",
             2);
    // An empty side has the other side's name and sizes and no pages.
    for (Side* side : {&before, &after}) {
        if (!side->empty) continue;
        const Side& other = side == &before ? after : before;
        side->doc->tileset_name = other.doc->tileset_name;
        side->doc->size = other.doc->size;
        side->doc->size.pages = 0;
    }
}

std::string summary_text(const Side& before, const Side& after, const MapDiff& diff, bool cells) {
    std::string text;
    MapDiff heading = diff;
    if (cells) heading.changes.clear();
    for (const std::string& line : diff_summary_lines(*before.doc, *after.doc, heading)) text += line + "\n";
    if (cells)
        for_each_changed_cell(*before.doc, *after.doc, diff,
                              [&text](int layer, int page, int row, int column, std::int32_t was, std::int32_t is) {
                                  text += changed_cell_line(layer, page, row, column, was, is) + "\n";
                              });
    return text;
}

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// ---- the picture ----

std::string find_font(const std::string& beside) {
    for (const std::string& font : {(fs::path(beside) / "arialbd.ttf").string(), std::string("arialbd.ttf"),
                                    installed_share_dir() + "/arialbd.ttf"})
        if (file_exists(font)) return font;
    fail("--png needs the editor's font: no arialbd.ttf beside the map set, here, nor in " + installed_share_dir(), 2);
}

int shrunk(int size, double scale) { return std::max(1, static_cast<int>(std::lround(size * scale))); }

std::uint32_t outline_colour(CellChange change) {
    switch (change) {
        case CellChange::painted: return pack_rgba(60, 220, 60, 255);
        case CellChange::emptied: return pack_rgba(230, 60, 60, 255);
        default: return pack_rgba(255, 220, 0, 255);
    }
}

// A cell changed on several layers: painted or emptied when every layer's change was that, replaced otherwise.
CellChange combined(CellChange seen, CellChange change) {
    if (seen == CellChange::same || seen == change) return change;
    return CellChange::replaced;
}

// The outline of one cell's box, inside it, on the picture.
void outline_cell(Picture& picture, int x0, int y0, int x1, int y1, std::uint32_t colour) {
    const int thickness = (x1 - x0 >= 7 && y1 - y0 >= 7) ? 2 : 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const bool edge = x < x0 + thickness || x > x1 - thickness || y < y0 + thickness || y > y1 - thickness;
            if (edge) picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = colour;
        }
}

void write_picture(const DiffOptions& options, const Side& before, const Side& after, const MapDiff& diff) {
    const MapDocument& doc = *after.doc;
    const MapSize& s = doc.size;
    if (s.tile_width < 1 || s.tile_height < 1)
        fail("--png needs the tile size, which only map1.txt holds: compare map sets or map1.txt files", 2);
    const int page = options.page ? options.page : std::max(1, diff.first_page_differing());

    MapPictureSpec layout;
    layout.tile_width = s.tile_width;
    layout.tile_height = s.tile_height;
    layout.map_cols = s.map_cols;
    layout.map_rows = s.map_rows;
    layout.view = true;
    layout.cell = [&doc, page](int layer, int row, int col) {
        return page <= doc.size.pages ? doc.cell(layer, page, row, col) : -1;
    };
    const long long width = picture_width(layout), height = picture_height(layout);
    const int out_w = shrunk(static_cast<int>(width), options.scale);
    const int out_h = shrunk(static_cast<int>(height), options.scale);
    if (out_w > max_picture_side || out_h > max_picture_side)
        fail("the picture would be " + std::to_string(out_w) + " x " + std::to_string(out_h) + " pixels, more than " +
                 std::to_string(max_picture_side) + " on a side; shrink it with --scale",
             2);

    const std::string home = fs::is_directory(after.path) ? after.path : fs::path(after.path).parent_path().string();
    PixelSource tiles;
    const std::string image_path = (fs::path(home) / doc.tileset_name).string();
    std::string fault;
    if (!tileset_pixels(doc.names_tileset(), image_path, s, tiles, &fault))
        fail("the tile-set image " + in_quotes(image_path) + " " + fault, 2);
    layout.tileset = &tiles;
    GlyphMask glyph;
    const std::string font = find_font(home);
    if (!question_mark_glyph(font, s.tile_width, s.tile_height, glyph))
        fail("cannot draw with the font " + in_quotes(font), 2);
    layout.glyph = &glyph;

    Picture picture = compose_picture(layout, out_w, out_h);

    // Each changed cell of the page, over all layers, outlined inside its box on the (shrunk) picture;
    // the cells of an area the new side added among them. Those of an area it removed lie
    // outside the new page's picture: the summary names them.
    std::vector<CellChange> changes(static_cast<std::size_t>(diff.rows) * diff.columns, CellChange::same);
    for_each_changed_cell(*before.doc, doc, diff,
                          [&](int, int cell_page, int row, int column, std::int32_t was, std::int32_t is) {
                              if (cell_page != page) return;
                              CellChange& seen = changes[static_cast<std::size_t>(row) * diff.columns + column];
                              seen = combined(seen, cell_change(was, is));
                          });
    const double sx = static_cast<double>(out_w) / width, sy = static_cast<double>(out_h) / height;
    for (int row = 0; row < std::min(diff.rows, s.map_rows); ++row)
        for (int column = 0; column < std::min(diff.columns, s.map_cols); ++column) {
            const CellChange change = changes[static_cast<std::size_t>(row) * diff.columns + column];
            if (change == CellChange::same) continue;
            const int x0 = static_cast<int>(column * s.tile_width * sx);
            const int y0 = static_cast<int>(row * s.tile_height * sy);
            const int x1 = std::max(x0, std::min(out_w, static_cast<int>((column + 1) * s.tile_width * sx)) - 1);
            const int y1 = std::max(y0, std::min(out_h, static_cast<int>((row + 1) * s.tile_height * sy)) - 1);
            outline_cell(picture, x0, y0, x1, y1, outline_colour(change));
        }
    save_png(options.png, picture);
}

bool git_form(const std::vector<std::string>& args) { return args.size() == 7 || args.size() == 9; }

}  // namespace

int run_diff(const DiffOptions& options) {
    const std::vector<std::string>& args = options.args;
    if (args.size() != 2 && !git_form(args))
        fail("diff takes OLD and NEW (or the seven or nine arguments git gives an external diff)", 2);
    Side before, after;
    if (args.size() == 2) {
        before.path = before.name = args[0];
        after.path = after.name = args[1];
        // A lone file beside a missing or empty side: both are of its kind.
        if (!fs::is_directory(before.path)) before.name = fs::path(args[0]).filename().string();
        if (!fs::is_directory(after.path)) after.name = fs::path(args[1]).filename().string();
        if (map_file_layer(before.name) == 0) before.name = after.name;
        if (map_file_layer(after.name) == 0) after.name = before.name;
        read_sides(before, after);
        const MapDiff diff = diff_documents(*before.doc, *after.doc);
        print(summary_text(before, after, diff, options.cells));
        if (!options.png.empty()) write_picture(options, before, after, diff);
        return diff.differs() ? 1 : 0;
    }

    // git: path old-file old-hex old-mode new-file new-hex new-mode [new-path rename-note]
    const std::string& path = args[0];
    const std::string& new_path = args.size() == 9 ? args[7] : path;
    before.path = args[1];
    before.name = path;
    after.path = args[4];
    after.name = new_path;
    print("tarvilo diff " + (new_path == path ? path : path + " -> " + new_path) + "\n");
    std::fflush(stdout);
    // Git stops at the first file whose diff command fails: what cannot be
    // compared is told here in the diff, and the status stays 0.
    try {
        read_sides(before, after);
    } catch (const CommandError& e) {
        print(std::string("not compared: ") + e.what() + "\n");
        return 0;
    }
    const MapDiff diff = diff_documents(*before.doc, *after.doc);
    print(diff.differs() ? summary_text(before, after, diff, options.cells) : "no cell differs\n");
    return 0;
}
