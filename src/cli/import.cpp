// tarvilo import: a map set built from TMX / TMJ maps, one page per file, and
// written with the editor's own save. Everything is read and checked first;
// only a set the editor can keep through a visit to its menu is written, so
// a refused import touches no file.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"
#include "cli/tiled_read.h"

#include "model/grid.h"
#include "model/map_rules.h"
#include "model/map_set.h"

#include <deque>
#include <filesystem>
#include <future>
#include <iostream>
#include <limits>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t flip_bits = 0xF0000000u;  // horizontal, vertical, diagonal flips and hexagonal rotation

[[noreturn]] void refuse(const std::string& file, const std::string& what) { fail(file + ": " + what); }

// The image's size: from the tileset when it says, otherwise from the file.
void image_size(const TiledMap& map, TiledTileset& ts) {
    if (ts.image_width > 0 && ts.image_height > 0) return;
    Picture picture;
    if (!load_tileset_picture(ts.image, picture))
        refuse(map.file, "the tile-set image " + in_quotes(ts.image) + " cannot be decoded");
    ts.image_width = picture.width;
    ts.image_height = picture.height;
}

// The checks of one map against what the editor's menu can hold.
void check_map(TiledMap& map) {
    const std::string& f = map.file;
    if (map.tilesets.size() != 1)
        refuse(f, "the map has " + std::to_string(map.tilesets.size()) + " tilesets; the editor takes exactly one");
    TiledTileset& ts = map.tilesets[0];
    if (ts.tile_width != map.tile_width || ts.tile_height != map.tile_height)
        refuse(f, "the tileset's tiles are " + std::to_string(ts.tile_width) + " x " + std::to_string(ts.tile_height) +
                      ", the map's " + std::to_string(map.tile_width) + " x " + std::to_string(map.tile_height));
    if (ts.margin != 0 || ts.spacing != 0)
        refuse(f, "the tileset has a margin or spacing between its tiles; the editor cuts tiles edge to edge");
    if (map.tile_width < smallest_tile_size || map.tile_height < smallest_tile_size)
        refuse(f, "tiles of " + std::to_string(map.tile_width) + " x " + std::to_string(map.tile_height) +
                      " are too small; the editor holds tiles of " + std::to_string(smallest_tile_size) +
                      " pixels and more on a side");
    std::string image_name = fs::path(ts.image).filename().string();
    if (!listable_image_name(image_name))
        refuse(f, "the tile-set image " + in_quotes(image_name) +
                      " is not a .png, .jpg, .bmp or .pcx file the editor can choose");
    if (!file_exists(ts.image)) refuse(f, "the tile-set image " + in_quotes(ts.image) + " is missing");
    image_size(map, ts);
    if (map.tile_width > ts.image_width || map.tile_height > ts.image_height)
        refuse(f, "tiles of " + std::to_string(map.tile_width) + " x " + std::to_string(map.tile_height) +
                      " are larger than the tile-set image (" + std::to_string(ts.image_width) + " x " +
                      std::to_string(ts.image_height) + "), which the editor's menu does not allow");
    if (map.width < 1 || map.height < 1 || map.width > max_map_cols || map.height > max_map_cols)
        refuse(f, "a map of " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                      " tiles; the editor holds 1 to " + std::to_string(max_map_cols) + " columns and rows");
    if (map.width > tall_map_cols && map.height > tall_map_cols)
        refuse(f, "a map of " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                      " tiles; the editor holds more than " + std::to_string(tall_map_cols) +
                      " columns only with at most " + std::to_string(tall_map_cols) + " rows");
    if (!ts.transparent.empty() && ts.transparent != "ff00ff" && ts.transparent != "FF00FF")
        std::cerr << "tarvilo: note: " << f << ": the tileset's transparent colour #" << ts.transparent
                  << " is not kept; the editor makes magenta (#ff00ff) transparent\n";
}

// The three tile layers a map's pages take, by position.
std::vector<const TiledLayer*> chosen_layers(const TiledMap& map, const std::vector<std::string>& names) {
    std::vector<const TiledLayer*> chosen;
    if (names.empty()) {
        if (map.layers.size() > 3) {
            std::string all;
            for (const TiledLayer& l : map.layers) all += (all.empty() ? "" : ", ") + in_quotes(l.name);
            refuse(map.file, "the map has " + std::to_string(map.layers.size()) + " tile layers (" + all +
                                 "); the editor has three: pick them with --layers A,B,C");
        }
        for (const TiledLayer& l : map.layers) chosen.push_back(&l);
        return chosen;
    }
    for (const std::string& name : names) {
        const TiledLayer* found = nullptr;
        for (const TiledLayer& l : map.layers)
            if (l.name == name) found = &l;
        if (!found) refuse(map.file, "no tile layer is named " + in_quotes(name));
        chosen.push_back(found);
    }
    return chosen;
}

// Whether a layer holds tile 0 somewhere, and a tile above 0 somewhere.
struct LayerTiles {
    bool zero = false, above = false;
};

// The cells of one tile layer of a map into page `page` of a grid: gid 0 is an
// empty cell, any other gid a tile of the map's one tileset. A flipped or rotated tile, or a gid outside the tileset,
// refuses the map.
void put_layer_cells(const TiledMap& map, const TiledLayer& source, int page, LayerGrid& grid, LayerTiles& tiles) {
    const TiledTileset& ts = map.tilesets[0];
    const long long limit = ts.tilecount > 0 ? ts.tilecount : std::numeric_limits<long long>::max();
    auto fits = [&](std::uint32_t gid, long long n) { return !(gid & flip_bits) && n >= 0 && n < limit; };
    for (int row = 0; row < map.height; ++row) {
        const std::uint32_t* gids = source.gids.data() + static_cast<std::size_t>(row) * map.width;
        std::uint32_t* cells = grid.stored() + cell_index(page, row, 0);
        bool wrong = false, zero = false, above = false;
        for (int col = 0; col < map.width; ++col) {
            const std::uint32_t gid = gids[col];
            const long long n = static_cast<long long>(gid) - ts.firstgid;
            const bool tile = gid != 0;
            wrong |= tile && !fits(gid, n);
            zero |= tile && n == 0;
            above |= tile && n > 0;
            cells[col] = tile ? stored_cell(static_cast<std::int32_t>(n)) : 0;
        }
        mark_cells_written(grid, cell_index(page, row, 0), map.width);
        tiles.zero |= zero;
        tiles.above |= above;
        if (!wrong) [[likely]]
            continue;
        for (int col = 0; col < map.width; ++col) {
            const std::uint32_t gid = gids[col];
            if (gid == 0 || fits(gid, static_cast<long long>(gid) - ts.firstgid)) continue;
            std::string where =
                "layer " + in_quotes(source.name) + ", row " + std::to_string(row) + ", column " + std::to_string(col);
            if (gid & flip_bits) refuse(map.file, where + ": a flipped or rotated tile, which the editor cannot draw");
            refuse(map.file, where + ": gid " + std::to_string(gid) + " lies outside the tileset");
        }
    }
}

// Where the map set's image goes: the map set names it by file name, so an
// image elsewhere is copied in, unless a different file already has its name.
bool needs_copy(const std::string& image) {
    std::string here = fs::absolute(fs::path(image).filename()).string();
    if (!file_exists(here)) return true;
    std::error_code error;
    if (fs::equivalent(image, here, error)) return false;
    std::string a, b;
    if (read_whole_file(image, a) && read_whole_file(here, b) && a == b) return false;
    fail("the tile-set image " + in_quotes(image) + " would be copied here, but a different " +
         in_quotes(fs::path(image).filename().string()) + " is here already");
}

// Reads and decodes the maps a few files ahead of the one being checked and
// put into the grids, on other threads: the files are independent, and the
// reading is most of an import's work. A file's error comes out when that file
// is taken, so the maps are still refused in the order they were given.
class MapReadAhead {
public:
    explicit MapReadAhead(const std::vector<std::string>& files) : files_(files) {
        while (started_ < ahead && started_ < files_.size()) start_next();
    }
    // The next map in the order given.
    TiledMap take() {
        TiledMap map = pending_.front().get();
        pending_.pop_front();
        if (started_ < files_.size()) start_next();
        return map;
    }

private:
    static constexpr std::size_t ahead = 2;  // two maps' gids held besides the one being put
    void start_next() {
        const std::string& file = files_[started_++];
        pending_.push_back(std::async(std::launch::async, [&file] { return read_tiled_map(file); }));
    }
    const std::vector<std::string>& files_;
    std::size_t started_ = 0;
    std::deque<std::future<TiledMap>> pending_;
};

}  // namespace

int run_import(const ImportOptions& options) {
    // A save cut short while renaming is completed first, so that the set the
    // import may replace is the one the editor would load.
    switch (recover_interrupted_save(".")) {
        case SaveRecovery::nothing: break;
        case SaveRecovery::finished:
            std::cerr << "tarvilo: completed an interrupted save of the map set here (its journal " << save_journal_name
                      << ")\n";
            break;
        case SaveRecovery::cleaned: std::cerr << "tarvilo: removed what an interrupted save left here\n"; break;
        case SaveRecovery::failed:
            fail(std::string("an interrupted save left its journal ") + save_journal_name +
                 ", which cannot be completed; nothing was imported");
    }
    if (options.files.size() > static_cast<std::size_t>(max_page))
        fail(std::to_string(options.files.size()) + " maps given; the editor holds at most " +
             std::to_string(max_page) + " pages");
    if (file_exists(map_file_names[0]) && !options.force)
        fail("a map set is here already (map1.txt); add --force to replace it");

    // Each map is checked and its cells put into the grids as it comes, so that
    // only the few maps read ahead hold their gids at a time. Nothing is
    // written before every cell of every map has passed.
    std::vector<TiledMap> maps;
    maps.reserve(options.files.size());
    auto set = std::make_unique<MapDocument>();
    for (LayerGrid& grid : set->layers) use_huge_pages(grid);  // filled whole and dropped when the command ends
    LayerTiles tiles[3];
    MapReadAhead reading(options.files);
    for (std::size_t taken = 0; taken < options.files.size(); ++taken) {
        maps.push_back(reading.take());
        TiledMap& map = maps.back();
        check_map(map);
        for (const std::string& note : map.skipped)
            std::cerr << "tarvilo: note: " << map.file << ": " << note
                      << " skipped: the editor keeps tile layers only\n";
        const TiledMap& first = maps.front();
        if (map.width != first.width || map.height != first.height || map.tile_width != first.tile_width ||
            map.tile_height != first.tile_height)
            refuse(map.file, "its sizes differ from those of " + first.file + "; every page shares them");
        if (map.tilesets[0].image != first.tilesets[0].image)
            refuse(map.file, "its tile-set image differs from that of " + first.file + "; every page shares it");
        std::vector<const TiledLayer*> chosen = chosen_layers(map, options.layers);
        const int page = static_cast<int>(maps.size());
        for (int layer = 0; layer < static_cast<int>(chosen.size()); ++layer)
            put_layer_cells(map, *chosen[layer], page, set->layers[layer], tiles[layer]);
        map.layers.clear();  // the gids are in the grids now
        map.layers.shrink_to_fit();
    }
    set->size = {maps[0].tile_width, maps[0].tile_height, maps[0].width, maps[0].height, static_cast<int>(maps.size())};
    const MapSize& size = set->size;

    // The map files keep a layer 2 or 3 only when it holds a tile above 0.
    for (int layer = 1; layer < 3; ++layer)
        if (tiles[layer].zero && !tiles[layer].above)
            std::cerr << "tarvilo: note: layer " << layer + 1
                      << " holds no tile but tile 0, which the map files keep as an empty layer\n";

    const std::string& image = maps[0].tilesets[0].image;
    std::string image_name = fs::path(image).filename().string();
    if (needs_copy(image)) {
        std::string bytes;
        if (!read_whole_file(image, bytes)) fail("cannot read the tile-set image " + in_quotes(image));
        write_file_atomically(image_name, bytes);
        std::cerr << "tarvilo: copied the tile-set image " << image << " here\n";
    }
    set->tileset_name = image_name;
    if (!save_map_set(*set, true)) fail("the map set could not be saved; the old one is kept");
    std::cerr << "tarvilo: imported " << maps.size() << (maps.size() == 1 ? " page" : " pages") << " of "
              << size.map_cols << " x " << size.map_rows << " tiles of " << size.tile_width << " x " << size.tile_height
              << "\n";
    return 0;
}
