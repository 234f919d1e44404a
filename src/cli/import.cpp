// tarvilo import: a map set built from TMX / TMJ maps, one page per file, and
// written with the editor's own save. Everything is read and checked first;
// only a set the editor can keep through a visit to its menu is written, so
// a refused import touches no file. What the editor can show comes in: several
// tile-sets of the grid's size, sheets with margin and spacing, collections of
// single images and flipped tiles are composed into one sheet of their own.
// A page is the whole of a finite map, the box of an infinite map's tiles, or
// the region asked for. Whatever is dropped on the way is named in one note
// per map, and where the page lies in the map, or a tile-set's image outgrew
// its file, in notes of their own.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"
#include "cli/tiled_read.h"

#include "model/file_failure.h"
#include "model/grid.h"
#include "model/image_probe.h"
#include "model/map_rules.h"
#include "model/map_set.h"
#include "model/terrain_set.h"
#include "picture/map_view_pixels.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t flip_h = 0x80000000u, flip_v = 0x40000000u, flip_d = 0x20000000u;
constexpr std::uint32_t hex_turn = 0x10000000u;  // the peer's 120-degree turn of hexagonal maps
constexpr std::uint32_t flag_bits = flip_h | flip_v | flip_d | hex_turn;
constexpr std::uint32_t magenta = pack_rgba(255, 0, 255, 255);

[[noreturn]] void refuse(const std::string& file, const std::string& what) { fail(file + ": " + what); }

std::string size_text(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }
std::string counted(long long n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// A tile-set of the maps, shared by every map that names the same one; only
// the sets a chosen layer uses come into the sheet.
struct SheetSet {
    TiledTileset ts;
    std::string key;
    bool measured = false;
    int columns = 0, count = 0;                    // tiles per row of its image (0 for a collection), tiles in all
    int declared_columns = 0, declared_count = 0;  // what its file says (0 when it does not)
    bool used = false;
    bool checked = false;  // its tile size (or its images' sizes) checked against the grid
    long long magenta_pixels = 0;
    int first_row = 0, layout_columns = 0;  // where its tiles go in a composed sheet
    // Looked up once per tile met, so kept in tables once measured:
    std::unordered_map<int, int> image_at;        // a collection's image id -> its place in ts.images
    std::unordered_map<int, int> first_frame_of;  // an animated tile's id -> the id of its first frame
    bool collection() const { return ts.image.empty(); }
};

std::string set_key(const TiledTileset& ts) {
    if (!ts.image.empty())
        return "image|" + ts.image + "|" + std::to_string(ts.tile_width) + "x" + std::to_string(ts.tile_height) + "|" +
               std::to_string(ts.margin) + "|" + std::to_string(ts.spacing);
    std::string key = "images|" + ts.file + "|" + ts.name;
    for (const TiledImage& image : ts.images) key += "|" + std::to_string(image.id) + "=" + image.path;
    return key;
}

// A tile as the maps use it: a set's tile with the flip flags it is drawn with.
struct TileUse {
    int set = 0, local = 0;
    std::uint32_t flags = 0;
    auto operator<=>(const TileUse&) const = default;
};

// What one map loses, gathered while it is read, said in its note at the end.
struct MapNote {
    std::string file;
    int faded = 0, tinted = 0, shifted = 0, hidden_left = 0, hidden_shown = 0;
    int objects = 0, images = 0;
    std::set<std::pair<int, int>> animated;  // (set, tile) shown at its first frame
    std::set<int> sets;                      // the sheet sets its chosen layers use
    std::vector<std::string> left_out;       // visible tile layers --layers leaves out, with their tile counts
    std::string placement;                   // where the page lies in the map, when not at its origin
};

// The map sizes the grid holds, for messages.
const std::string grid_limits = "the editor holds " + std::to_string(grid_rows) + " rows of up to " +
                                std::to_string(max_map_cols) + " columns, or up to " + std::to_string(max_map_rows) +
                                " rows of at most " + std::to_string(tall_map_cols) + " columns";
const std::string region_way =
    "import a part of it with --region COL,ROW,WIDTH,HEIGHT, in the map's own cells (its data is then decoded only "
    "up to the region's last row)";

bool grid_holds(long long cols, long long rows) {
    return cols >= 1 && rows >= 1 && cols <= max_map_cols && rows <= max_map_rows &&
           (cols <= tall_map_cols || rows <= grid_rows);
}

std::string box_text(const CellBox& b) {
    return std::to_string(b.col) + "," + std::to_string(b.row) + "," + std::to_string(b.width) + "," +
           std::to_string(b.height);
}
std::string cell_text(int col, int row) { return "(" + std::to_string(col) + ", " + std::to_string(row) + ")"; }

// The cells of a layer as it was read: a finite map's one box, an infinite map's chunks.
template <class Each>
void for_each_span(const TiledLayer& layer, Each each) {
    if (!layer.box.empty()) each(layer.box, layer.gids.data());
    for (const TiledChunk& chunk : layer.chunks) each(chunk.box, chunk.gids.data());
}

long long tiles_in(const TiledLayer& layer, const CellBox& area) {
    long long tiles = 0;
    for_each_span(layer, [&](const CellBox& box, const std::uint32_t* gids) {
        const CellBox part = box.meet(area);
        for (int row = part.row; row < part.row + part.height; ++row) {
            const std::uint32_t* from =
                gids + static_cast<std::size_t>(row - box.row) * box.width + (part.col - box.col);
            tiles += part.width - std::count(from, from + part.width, 0u);
        }
    });
    return tiles;
}

class Importer {
public:
    Importer(bool force, std::optional<CellBox> region) : force_(force), region_(region) {}

    // One map's checks, its chosen layers' cells into page `page` of `doc`,
    // each cell a provisional number that finish() maps to the sheet's.
    void add_map(const TiledMap& map, const std::vector<std::string>& names, int page, MapDocument& doc);
    // The sheet laid out and written (or the one image copied), the cells
    // renumbered; returns the tile-set name for line 1 of map1.txt.
    std::string finish(MapDocument& doc, const std::string& first_file);
    void print_notes() const;
    // The pages' size (the first map's part that became page 1).
    MapSize page_size() const { return page_; }
    // The image to copy in when the tile-set is one image taken as it is, else empty.
    const std::string& copied_image() const { return copied_image_; }
    // The terrain sets of the sets taken, in the sheet's tile numbers (after finish).
    const TerrainSets& terrain_sets() const { return terrain_; }
    // The files the import writes besides the map files, in the same replacement (the composed sheet).
    std::vector<SetExtraFile>& extra_files() { return extra_files_; }
    // What to say once the set with the sheet is in place.
    const std::string& sheet_note() const { return sheet_note_; }

private:
    void check_map(const TiledMap& map);
    std::vector<const TiledLayer*> chosen_layers(const TiledMap& map, const std::vector<std::string>& names,
                                                 MapNote& note);
    CellBox page_area(const TiledMap& map, const std::vector<const TiledLayer*>& chosen, MapNote& note);
    void check_page_size(const TiledMap& map, const CellBox& area);
    void note_left_out(const TiledMap& map, const std::vector<const TiledLayer*>& chosen, const CellBox& area,
                       MapNote& note) const;
    std::int32_t sheet_number(const SheetSet& set, int local) const;
    void measure(SheetSet& set, const std::string& map_file);
    void check_set_size(SheetSet& set, const TiledMap& map, std::vector<std::string>& wrong);
    std::int32_t resolve(const TiledMap& map, const std::vector<int>& set_of, std::uint32_t gid, MapNote& note,
                         const std::string& where);
    Picture tile_picture(const SheetSet& set, int local) const;
    void load_pixels(SheetSet& set);
    TerrainSets sheet_terrain_sets(const std::vector<int>& used, const std::vector<std::int32_t>& final_number) const;

    bool force_;
    std::optional<CellBox> region_;
    MapSize page_{};
    std::string first_file_;
    bool copy_as_is_ = false;
    int sheet_columns_ = 1;
    std::vector<SheetSet> sets_;
    std::unordered_map<std::string, int> set_by_key_;         // a set's key -> its place in sets_
    std::vector<std::pair<std::uint32_t, int>> by_firstgid_;  // the map's sets by first gid (resolve's search)
    std::vector<TileUse> uses_;                               // provisional number -> tile, in the order first met
    std::map<TileUse, std::int32_t> use_number_;
    std::vector<MapNote> notes_;
    int tile_width_ = 0, tile_height_ = 0;
    std::map<int, Picture> set_pictures_;  // a set's image, as the file holds it
    std::map<std::string, Picture> collection_pictures_;
    std::string copied_image_;
    TerrainSets terrain_;
    std::vector<SetExtraFile> extra_files_;
    std::string sheet_note_;
    // Per editor layer: the one provisional number its cells hold, -2 while
    // none, -1 when they hold several.
    std::int32_t only_use_[3] = {-2, -2, -2};
};

// A map's tile size and extent against the grid and the region, before any layer is decoded.
void check_map_header(const TiledMap& map, const std::optional<CellBox>& region) {
    const std::string& f = map.file;
    if (map.tile_width < smallest_tile_size || map.tile_height < smallest_tile_size)
        refuse(f, "tiles of " + size_text(map.tile_width, map.tile_height) +
                      " are too small; the editor holds tiles of " + std::to_string(smallest_tile_size) +
                      " pixels and more on a side; scale the map's tiles up in its editor to bring it in");
    if (map.infinite) return;  // its extent is its chunks', known once they are read
    if (map.width < 1 || map.height < 1)
        refuse(f, "a map of " + size_text(map.width, map.height) +
                      " tiles, which holds no cell; save it again in its "
                      "editor with its real size");
    if (region) {
        const CellBox inside = region->meet({0, 0, map.width, map.height});
        if (inside.width != region->width || inside.height != region->height)
            refuse(f, "the region " + box_text(*region) + (inside.empty() ? " lies" : " reaches") +
                          " outside the map, whose cells run from (0, 0) to " +
                          cell_text(map.width - 1, map.height - 1) + "; give a --region inside it");
        return;
    }
    if (!grid_holds(map.width, map.height))
        refuse(f, "a map of " + size_text(map.width, map.height) + " tiles, larger than the grid: " + grid_limits +
                      "; " + region_way);
}

void Importer::check_map(const TiledMap& map) {
    const std::string& f = map.file;
    if (map.layers.empty()) {
        std::string others;
        if (map.object_layers) others += ": " + counted(map.object_layers, "object layer", "object layers");
        if (map.image_layers)
            others += (others.empty() ? ": " : " and ") + counted(map.image_layers, "image layer", "image layers");
        refuse(f, "the map has no tile layer, so nothing the editor can hold" + others +
                      "; draw its tiles on a tile layer in the map's editor to bring them in");
    }
}

// The tile layers a map's page takes, by position: the visible ones, or those --layers names.
std::vector<const TiledLayer*> Importer::chosen_layers(const TiledMap& map, const std::vector<std::string>& names,
                                                       MapNote& note) {
    std::vector<const TiledLayer*> chosen;
    if (names.empty()) {
        for (const TiledLayer& l : map.layers)
            if (l.shown) chosen.push_back(&l);
        if (chosen.size() > 3) {
            std::string all;
            for (const TiledLayer* l : chosen) all += (all.empty() ? "" : ", ") + in_quotes(l->name);
            refuse(map.file, "the map shows " + std::to_string(chosen.size()) + " tile layers (" + all +
                                 "); the editor has three: pick one to three of them with --layers A,B,C");
        }
    } else {
        for (const std::string& name : names) {
            const TiledLayer* found = nullptr;
            int matches = 0;
            for (const TiledLayer& l : map.layers)
                if (l.name == name) {
                    found = &l;
                    ++matches;
                }
            if (!found) {
                std::string all;
                for (const TiledLayer& l : map.layers) all += (all.empty() ? "" : ", ") + in_quotes(l.name);
                refuse(map.file, "no tile layer is named " + in_quotes(name) + "; its tile layers are " + all +
                                     ": name one to three of them with --layers");
            }
            if (matches > 1)
                refuse(map.file, "the name " + in_quotes(name) + " matches " + std::to_string(matches) +
                                     " tile layers; rename them apart in the map to pick one with --layers");
            chosen.push_back(found);
        }
    }
    // What the chosen layers lose, each layer or group counted once.
    std::set<int> nodes;
    for (const TiledLayer* l : chosen) {
        nodes.insert(l->chain.begin(), l->chain.end());
        if (!l->shown) ++note.hidden_shown;
    }
    for (int n : nodes) {
        const TiledNode& node = map.nodes[static_cast<std::size_t>(n)];
        note.faded += node.faded;
        note.tinted += node.tinted;
        note.shifted += node.shifted || node.parallax;
    }
    for (std::size_t n = 0; n < map.nodes.size(); ++n)
        if (!map.nodes[n].visible && !nodes.count(static_cast<int>(n))) ++note.hidden_left;
    note.objects = map.object_layers;
    note.images = map.image_layers;
    return chosen;
}

// The first frame of each animated tile, the first entry kept where a tile has two.
void index_first_frames(SheetSet& set) {
    for (const auto& [id, first] : set.ts.first_frames) set.first_frame_of.emplace(id, first);
}

// The part of the map that becomes its page: the whole of a finite map or the
// region asked for; for an infinite map, the box of the 16 x 16 blocks of the
// chosen layers that hold tiles (as the peer bounds it), or the region.
CellBox Importer::page_area(const TiledMap& map, const std::vector<const TiledLayer*>& chosen, MapNote& note) {
    CellBox area = region_ ? *region_ : CellBox{0, 0, map.width, map.height};
    if (map.infinite) {
        CellBox tiles;
        for (const TiledLayer* l : chosen) tiles = tiles.join(tiled_chunk_bounds(*l));
        if (region_) {
            if (tiles.meet(*region_).empty())
                refuse(map.file, "the region " + box_text(*region_) + " lies outside the map: " +
                                     (tiles.empty() ? std::string("its chosen layers hold no tile there")
                                                    : "the tiles of its chosen layers lie in " +
                                                          size_text(tiles.width, tiles.height) + " cells from " +
                                                          cell_text(tiles.col, tiles.row)) +
                                     "; give a --region that meets them");
        } else {
            if (tiles.empty()) tiles = {0, 0, 1, 1};  // the peer shows an empty infinite map as one cell
            if (!grid_holds(tiles.width, tiles.height))
                refuse(map.file, "an infinite map whose chosen layers' tiles span " +
                                     size_text(tiles.width, tiles.height) + " cells, from " +
                                     cell_text(tiles.col, tiles.row) + " to " +
                                     cell_text(tiles.col + tiles.width - 1, tiles.row + tiles.height - 1) +
                                     ", larger than the grid: " + grid_limits + "; " + region_way);
            area = tiles;
        }
    }
    if (area.col != 0 || area.row != 0 || map.infinite)
        note.placement = std::string(region_ ? "the region " + box_text(area) : "an infinite map") +
                         ": the map's cell " + cell_text(area.col, area.row) + " is the editor's (0, 0)";
    return area;
}

// Every page has the first one's sizes.
void Importer::check_page_size(const TiledMap& map, const CellBox& area) {
    if (first_file_.empty()) {
        first_file_ = map.file;
        page_ = {map.tile_width, map.tile_height, area.width, area.height, 0};
        tile_width_ = map.tile_width;
        tile_height_ = map.tile_height;
        return;
    }
    if (map.tile_width != page_.tile_width || map.tile_height != page_.tile_height)
        refuse(map.file, "its sizes differ from those of " + first_file_ + ": tiles of " +
                             size_text(map.tile_width, map.tile_height) + ", not " +
                             size_text(page_.tile_width, page_.tile_height) +
                             "; every page shares one tile size, so import it into a map set of its own");
    if (area.width != page_.map_cols || area.height != page_.map_rows)
        refuse(map.file, "its sizes differ from those of " + first_file_ + ": a page of " +
                             size_text(area.width, area.height) + " cells, not " +
                             size_text(page_.map_cols, page_.map_rows) +
                             "; every page shares one size: import the maps apart, or take a part of one size "
                             "from each with --region COL,ROW,WIDTH,HEIGHT");
}

// The visible tile layers --layers leaves out, each with the tiles it holds on the page.
void Importer::note_left_out(const TiledMap& map, const std::vector<const TiledLayer*>& chosen, const CellBox& area,
                             MapNote& note) const {
    for (const TiledLayer& l : map.layers)
        if (l.shown && std::find(chosen.begin(), chosen.end(), &l) == chosen.end())
            note.left_out.push_back(in_quotes(l.name) + " (" + counted(tiles_in(l, area), "tile", "tiles") + ")");
}

// A set's tile count, from its image's size (read from the file when the map does not say).
void Importer::measure(SheetSet& set, const std::string& map_file) {
    if (set.measured) return;
    set.measured = true;
    TiledTileset& ts = set.ts;
    if (set.collection()) {
        std::stable_sort(ts.images.begin(), ts.images.end(),
                         [](const TiledImage& a, const TiledImage& b) { return a.id < b.id; });
        set.count = static_cast<int>(ts.images.size());
        for (std::size_t i = 0; i < ts.images.size(); ++i) set.image_at.emplace(ts.images[i].id, static_cast<int>(i));
        index_first_frames(set);
        return;
    }
    if (!file_exists(ts.image))
        refuse(map_file, "the tile-set image " + in_quotes(ts.image) +
                             " is missing; put it there, or point the tile-set at it in the map's editor");
    if (ts.tile_width < 1 || ts.tile_height < 1)
        refuse(map_file, "tileset " + in_quotes(ts.name) + " has no tile size; give it one in the map's editor");
    const auto columns_in = [&ts](int width) {
        return std::max(0, (width - 2 * ts.margin + ts.spacing) / (ts.tile_width + ts.spacing));
    };
    const auto rows_in = [&ts](int height) {
        return std::max(0, (height - 2 * ts.margin + ts.spacing) / (ts.tile_height + ts.spacing));
    };
    // What the tile-set's file says (0 where it says nothing), which an image
    // grown since the file was saved outdates.
    const bool sized = ts.image_width > 0 && ts.image_height > 0;
    set.declared_columns = ts.columns > 0 ? ts.columns : sized ? columns_in(ts.image_width) : 0;
    set.declared_count = ts.tilecount > 0 ? ts.tilecount
                         : sized          ? columns_in(ts.image_width) * rows_in(ts.image_height)
                                          : 0;
    // The tiles are cut from the image as it is, as the peer cuts them.
    load_pixels(set);
    const Picture& picture = set_pictures_.at(static_cast<int>(&set - sets_.data()));
    ts.image_width = picture.width;
    ts.image_height = picture.height;
    if (ts.tile_width > ts.image_width || ts.tile_height > ts.image_height)
        refuse(map_file, "tiles of " + size_text(ts.tile_width, ts.tile_height) +
                             " are larger than the tile-set image (" + size_text(ts.image_width, ts.image_height) +
                             "), which the editor's menu does not allow; correct the tile-set's tile size or image "
                             "in the map's editor");
    // As the peer cuts a sheet: margin all round, spacing between the tiles.
    set.columns = columns_in(ts.image_width);
    set.count = set.columns * rows_in(ts.image_height);
    index_first_frames(set);
}

// A used set's tiles against the grid: a sheet of another tile size joins the
// list of those refused; a collection's images must all have the grid's size.
void Importer::check_set_size(SheetSet& set, const TiledMap& map, std::vector<std::string>& wrong) {
    const TiledTileset& ts = set.ts;
    if (!set.collection()) {
        if (ts.tile_width != map.tile_width || ts.tile_height != map.tile_height)
            wrong.push_back(in_quotes(ts.name) + " (" + size_text(ts.tile_width, ts.tile_height) + ")");
        return;
    }
    if (set.checked) return;
    for (const TiledImage& image : ts.images) {
        int w = image.width, h = image.height;
        if (w <= 0 || h <= 0) {
            std::string fault;
            if (!image_header_size(image.path, w, h, &fault))
                refuse(map.file,
                       "the image " + in_quotes(image.path) + " of tileset " + in_quotes(ts.name) + " " + fault);
        }
        if (w != map.tile_width || h != map.tile_height)
            refuse(map.file, "tileset " + in_quotes(ts.name) + " is a collection of single images, and its image " +
                                 in_quotes(file_name(image.path)) + " is " + size_text(w, h) + ", not the map's " +
                                 size_text(map.tile_width, map.tile_height) +
                                 "; a collection comes in only when every image has the map's tile size: scale the "
                                 "image, or leave the layers using it out with --layers");
    }
    set.checked = true;
}

// The provisional number of a gid met for the first time in this map.
std::int32_t Importer::resolve(const TiledMap& map, const std::vector<int>& set_of, std::uint32_t gid, MapNote& note,
                               const std::string& where) {
    const std::uint32_t flags = gid & flag_bits, base = gid & ~flag_bits;
    if (flags & hex_turn)
        refuse(map.file, where +
                             ": a tile turned by the hexagonal rotation flag; only horizontal, vertical and "
                             "diagonal flips can be brought in: undo the turn in the map's editor");
    // The set with the largest first gid at or below the gid's (the first of equals).
    auto above = std::upper_bound(by_firstgid_.begin(), by_firstgid_.end(), base,
                                  [](std::uint32_t b, const std::pair<std::uint32_t, int>& e) { return b < e.first; });
    const int k = above == by_firstgid_.begin() ? -1 : std::prev(above)->second;
    if (k < 0)
        refuse(map.file, where + ": gid " + std::to_string(gid) +
                             " lies before the first tile-set's first gid; the map is damaged: save it again in its "
                             "editor");
    const int index = set_of[static_cast<std::size_t>(k)];
    SheetSet& set = sets_[static_cast<std::size_t>(index)];
    measure(set, map.file);
    const auto valid = [&set](int local) {
        if (!set.collection()) return local >= 0 && local < set.count;
        return set.image_at.contains(local);
    };
    int local = static_cast<int>(base - static_cast<std::uint32_t>(map.tilesets[static_cast<std::size_t>(k)].firstgid));
    if (!valid(local)) {
        std::string holds;
        if (!set.collection()) {
            holds = ", whose image holds " + counted(set.count, "tile", "tiles");
            if (set.declared_count > 0 && set.declared_count != set.count)
                holds += " (its file declares " + std::to_string(set.declared_count) + ")";
        }
        refuse(map.file, where + ": gid " + std::to_string(gid) + " lies outside the tileset " +
                             in_quotes(set.ts.name) + holds +
                             "; give the tile-set the image the map was made with, or erase the cell in the map's "
                             "editor");
    }
    if (auto frame = set.first_frame_of.find(local); frame != set.first_frame_of.end() && valid(frame->second)) {
        note.animated.insert({index, local});
        local = frame->second;  // the peer draws an animation at its start
    }
    if ((flags & flip_d) && map.tile_width != map.tile_height)
        refuse(map.file, where + ": a tile turned a quarter (diagonal flip) in cells of " +
                             size_text(map.tile_width, map.tile_height) +
                             ", which only square tiles can show: undo the turn in the map's editor");
    set.used = true;
    note.sets.insert(index);
    const TileUse use{index, local, flags};
    auto [it, added] = use_number_.emplace(use, static_cast<std::int32_t>(uses_.size()));
    if (added) uses_.push_back(use);
    return it->second;
}

void Importer::add_map(const TiledMap& map, const std::vector<std::string>& names, int page, MapDocument& doc) {
    check_map(map);
    notes_.push_back({});
    MapNote& note = notes_.back();
    note.file = map.file;
    std::vector<int> set_of;
    by_firstgid_.clear();
    for (const TiledTileset& ts : map.tilesets) {
        std::string key = set_key(ts);
        auto [found, added] = set_by_key_.emplace(key, static_cast<int>(sets_.size()));
        if (added) {
            sets_.push_back({});
            sets_.back().ts = ts;
            sets_.back().key = key;
        }
        by_firstgid_.emplace_back(static_cast<std::uint32_t>(ts.firstgid), static_cast<int>(set_of.size()));
        set_of.push_back(found->second);
    }
    // By first gid, and among equal ones the first given last, where resolve's search ends.
    std::sort(by_firstgid_.begin(), by_firstgid_.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::vector<const TiledLayer*> chosen = chosen_layers(map, names, note);
    const CellBox area = page_area(map, chosen, note);
    check_page_size(map, area);
    if (!names.empty()) note_left_out(map, chosen, area, note);
    // Each gid is looked up once per map; the cells then take its number from here.
    std::vector<std::int32_t> plain;
    std::unordered_map<std::uint32_t, std::int32_t> flagged;
    for (int layer = 0; layer < static_cast<int>(chosen.size()); ++layer) {
        LayerGrid& grid = doc.layers[layer];
        const TiledLayer& source = *chosen[static_cast<std::size_t>(layer)];
        std::int32_t& only = only_use_[layer];
        // Row by row through the part of each stored box (the map, or a chunk) that lies on the page.
        for_each_span(source, [&](const CellBox& box, const std::uint32_t* stored) {
            const CellBox part = box.meet(area);
            for (int map_row = part.row; map_row < part.row + part.height; ++map_row) {
                const std::uint32_t* gids =
                    stored + static_cast<std::size_t>(map_row - box.row) * box.width + (part.col - box.col);
                const int row = map_row - area.row, first_col = part.col - area.col;
                std::uint32_t* cells = grid.stored() + cell_index(page, row, first_col);
                for (int col = 0; col < part.width; ++col) {
                    const std::uint32_t gid = gids[col];
                    if (gid == 0) {
                        cells[col] = 0;
                        continue;
                    }
                    if (gid < plain.size() && plain[gid] >= 0) [[likely]] {
                        cells[col] = stored_cell(plain[gid]);
                        if (plain[gid] != only) only = only == -2 ? plain[gid] : -1;
                        continue;
                    }
                    std::int32_t number;
                    if (auto it = flagged.find(gid); it != flagged.end()) {
                        number = it->second;
                    } else {
                        number = resolve(map, set_of, gid, note,
                                         "layer " + in_quotes(source.name) + ", row " + std::to_string(map_row) +
                                             ", column " + std::to_string(part.col + col));
                        if (gid & flag_bits || gid >= (1u << 22)) {
                            flagged.emplace(gid, number);
                        } else {
                            if (plain.size() <= gid) plain.resize(gid + 1, -1);
                            plain[gid] = number;
                        }
                    }
                    cells[col] = stored_cell(number);
                    only = only == -2 || only == number ? number : -1;
                }
                mark_cells_written(grid, cell_index(page, row, first_col), part.width);
            }
        });
    }
    std::vector<std::string> wrong;
    for (int index : note.sets) check_set_size(sets_[static_cast<std::size_t>(index)], map, wrong);
    if (!wrong.empty()) {
        std::string list;
        for (const std::string& w : wrong) list += (list.empty() ? "" : ", ") + w;
        refuse(map.file, "tiles of another size than the map's " + size_text(map.tile_width, map.tile_height) +
                             " in tileset" + (wrong.size() > 1 ? "s " : " ") + list +
                             "; the editor holds one tile size per map set, " + std::to_string(smallest_tile_size) +
                             " pixels and more on a side, so every set a layer uses must have the map's tile size: "
                             "leave the layers using it out with --layers, or scale the set in the map's editor");
    }
}

void Importer::load_pixels(SheetSet& set) {
    const int index = static_cast<int>(&set - sets_.data());
    if (!set.collection() && set_pictures_.count(index)) return;  // decoded when it was measured
    if (set.collection()) {
        for (const TiledImage& image : set.ts.images) {
            Picture picture;
            std::string fault;
            if (!load_picture(image.path, picture, &fault))
                fail("the image " + in_quotes(image.path) + " of tileset " + in_quotes(set.ts.name) + " " + fault);
            collection_pictures_[image.path] = std::move(picture);
        }
        return;
    }
    Picture picture;
    std::string fault;
    if (!load_picture(set.ts.image, picture, &fault))
        fail("the tile-set image " + in_quotes(set.ts.image) + " " + fault);
    set_pictures_[index] = std::move(picture);
}

// One tile's pixels, straight from its set's image.
Picture Importer::tile_picture(const SheetSet& set, int local) const {
    Picture tile;
    tile.width = tile_width_;
    tile.height = tile_height_;
    tile.pixels.assign(static_cast<std::size_t>(tile_width_) * tile_height_, 0);
    const Picture* source = nullptr;
    int x0 = 0, y0 = 0;
    if (set.collection()) {
        if (auto at = set.image_at.find(local); at != set.image_at.end())
            source = &collection_pictures_.at(set.ts.images[static_cast<std::size_t>(at->second)].path);
    } else {
        source = &set_pictures_.at(static_cast<int>(&set - sets_.data()));
        const TiledTileset& ts = set.ts;
        x0 = ts.margin + (local % set.columns) * (ts.tile_width + ts.spacing);
        y0 = ts.margin + (local / set.columns) * (ts.tile_height + ts.spacing);
    }
    if (!source) return tile;
    for (int y = 0; y < tile_height_ && y0 + y < source->height; ++y)
        for (int x = 0; x < tile_width_ && x0 + x < source->width; ++x)
            tile.pixels[static_cast<std::size_t>(y) * tile_width_ + x] =
                source->pixels[static_cast<std::size_t>(y0 + y) * source->width + x0 + x];
    return tile;
}

// A tile drawn as the peer draws a flipped cell: the diagonal flip (an x / y
// swap) first, then the horizontal, then the vertical. Pixel (x, y) of the
// result is found by undoing them in the opposite order.
Picture flipped_tile(const Picture& tile, std::uint32_t flags) {
    Picture out = tile;
    const int w = tile.width, h = tile.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = x, sy = y;
            if (flags & flip_v) sy = h - 1 - sy;
            if (flags & flip_h) sx = w - 1 - sx;
            if (flags & flip_d) std::swap(sx, sy);
            out.pixels[static_cast<std::size_t>(y) * w + x] = tile.pixels[static_cast<std::size_t>(sy) * w + sx];
        }
    return out;
}

void put_tile(Picture& sheet, const Picture& tile, int column, int row) {
    for (int y = 0; y < tile.height; ++y)
        std::copy_n(tile.pixels.data() + static_cast<std::size_t>(y) * tile.width, tile.width,
                    sheet.pixels.data() + static_cast<std::size_t>(row * tile.height + y) * sheet.width +
                        static_cast<std::size_t>(column) * tile.width);
}

long long magenta_in(const Picture& tile) { return std::count(tile.pixels.begin(), tile.pixels.end(), magenta); }

// The Wang sets of the sets taken, their tiles numbered as the sheet numbers
// them: each tile where its set's tiles went, and each flipped or turned use of
// a terrain tile as a tile of its own with its terrains moved likewise. A set
// name met twice gets its tile-set's name added.
TerrainSets Importer::sheet_terrain_sets(const std::vector<int>& used,
                                         const std::vector<std::int32_t>& final_number) const {
    TerrainSets out;
    for (int index : used) {
        const SheetSet& set = sets_[static_cast<std::size_t>(index)];
        const auto in_set = [&set](int local) {
            if (!set.collection()) return local >= 0 && local < set.count;
            return std::any_of(set.ts.images.begin(), set.ts.images.end(),
                               [local](const TiledImage& image) { return image.id == local; });
        };
        for (const TerrainSet& source : set.ts.terrain_sets) {
            TerrainSet mapped = source;
            mapped.tiles.clear();
            if (out.find(mapped.name)) mapped.name += " (" + set.ts.name + ")";
            for (int n = 2; out.find(mapped.name); ++n) mapped.name = source.name + " " + std::to_string(n);
            mapped.tile = in_set(source.tile) ? sheet_number(set, source.tile) : -1;
            for (Terrain& t : mapped.terrains) t.tile = in_set(t.tile) ? sheet_number(set, t.tile) : -1;
            for (const TerrainTile& tile : source.tiles)
                if (in_set(tile.tile))
                    put_terrain_tile(mapped, {sheet_number(set, tile.tile), tile.terrains, tile.probability});
            for (std::size_t p = 0; p < uses_.size(); ++p) {
                const TileUse& use = uses_[p];
                if (use.set != index || use.flags == 0) continue;
                if (const TerrainTile* tile = source.find(use.local))
                    put_terrain_tile(mapped, {final_number[p],
                                              flipped_terrains(tile->terrains, use.flags & flip_h, use.flags & flip_v,
                                                               use.flags & flip_d),
                                              tile->probability});
            }
            out.sets.push_back(std::move(mapped));
        }
    }
    return out;
}

// A set's plain tile (by its id in the set, as the image is cut) as numbered
// in the map set's tile-set: the set's own number when its image is taken as
// it is, else its place in the composed sheet. Valid once finish() has laid
// the sheet out.
std::int32_t Importer::sheet_number(const SheetSet& set, int local) const {
    if (copy_as_is_) return local;
    int i = local;
    if (set.collection()) i = set.image_at.at(local);
    return (set.first_row + i / set.layout_columns) * sheet_columns_ + i % set.layout_columns;
}

std::string Importer::finish(MapDocument& doc, const std::string& first_file) {
    std::vector<int> used;
    for (std::size_t i = 0; i < sets_.size(); ++i)
        if (sets_[i].used) used.push_back(static_cast<int>(i));
    // A map whose layers are all empty keeps its first tile-set when that has the grid's size.
    if (used.empty()) {
        if (sets_.empty() || sets_[0].collection()) return no_tileset_name;
        SheetSet& first = sets_[0];
        if (first.ts.tile_width != tile_width_ || first.ts.tile_height != tile_height_ || !file_exists(first.ts.image))
            return no_tileset_name;
        measure(first, first_file);
        first.used = true;
        used.push_back(0);
    }
    const bool any_flipped = std::any_of(uses_.begin(), uses_.end(), [](const TileUse& u) { return u.flags != 0; });
    std::vector<std::int32_t> final_number(uses_.size());
    const SheetSet& only = sets_[static_cast<std::size_t>(used[0])];
    // A layer 2 or 3 whose one tile would be tile 0 would be lost: the map
    // files keep such a layer only with a tile above 0. A blank first row in
    // the sheet then keeps tile 0 unused.
    bool blank_first_row = false;
    for (int layer = 1; layer < 3; ++layer) {
        const std::int32_t p = only_use_[layer];
        if (p < 0) continue;
        // Tile 0 is the first tile of the first set used, as it is.
        const TileUse& use = uses_[static_cast<std::size_t>(p)];
        const SheetSet& set = sets_[static_cast<std::size_t>(use.set)];
        const int first_id = set.collection() ? set.ts.images.front().id : 0;
        blank_first_row |= use.flags == 0 && use.set == used[0] && use.local == first_id;
    }
    copy_as_is_ = used.size() == 1 && !only.collection() && only.ts.margin == 0 && only.ts.spacing == 0 &&
                  !any_flipped && listable_image_name(file_name(only.ts.image)) && !blank_first_row;

    std::string sheet_name;
    if (copy_as_is_) {
        // The image is the tile-set as it is: numbers are the set's own.
        for (std::size_t p = 0; p < uses_.size(); ++p)
            final_number[p] = sheet_number(sets_[static_cast<std::size_t>(uses_[p].set)], uses_[p].local);
        SheetSet& set = sets_[static_cast<std::size_t>(used[0])];
        if (set.ts.transparent != "ff00ff") {
            load_pixels(set);
            set.magenta_pixels = magenta_in(set_pictures_.at(used[0]));
        }
        sheet_name = file_name(set.ts.image);
        copied_image_ = set.ts.image;
    } else {
        // One sheet: each set from a new row, in its own columns where the
        // sheet is that wide, then the flipped tiles in the order first met.
        int columns = 1;
        for (int i : used) {
            const SheetSet& set = sets_[static_cast<std::size_t>(i)];
            columns = std::max(columns, set.collection() ? std::min(set.count, 16) : set.columns);
        }
        columns = std::min(columns, static_cast<int>(max_image_side / tile_width_));
        sheet_columns_ = columns;
        long long rows = blank_first_row ? 1 : 0, tiles = 0;
        for (int i : used) {
            SheetSet& set = sets_[static_cast<std::size_t>(i)];
            set.layout_columns = set.collection() || set.columns > columns ? columns : set.columns;
            set.first_row = static_cast<int>(std::min<long long>(rows, 1 << 30));
            rows += (set.count + set.layout_columns - 1) / set.layout_columns;
            tiles += set.count;
        }
        const long long flipped_first_row = rows;
        long long flipped = 0;
        for (std::size_t p = 0; p < uses_.size(); ++p) {
            const TileUse& use = uses_[p];
            if (use.flags) {
                const long long at = flipped_first_row * columns + flipped++;
                final_number[p] = static_cast<std::int32_t>(std::min<long long>(at, 1 << 30));
                continue;
            }
            final_number[p] = sheet_number(sets_[static_cast<std::size_t>(use.set)], use.local);
        }
        rows += (flipped + columns - 1) / columns;
        tiles += flipped;
        const long long width = static_cast<long long>(columns) * tile_width_, height = rows * tile_height_;
        if (!image_size_fits(width, height))
            fail("the tile-set would hold " + std::to_string(tiles) + " tiles of " +
                 size_text(tile_width_, tile_height_) + ", a sheet of " +
                 size_text(static_cast<int>(width), static_cast<int>(std::min<long long>(height, 1 << 30))) +
                 " pixels; the editor reads sheets of at most " + std::to_string(max_image_side) +
                 " pixels a side and " + std::to_string(max_image_pixels) +
                 " pixels in all: import fewer maps or layers at once, or parts of the maps with --region");
        sheet_name = fs::path(first_file).stem().string() + "-tiles.png";
        if (file_exists(sheet_name) && !force_)
            fail("the tile-set " + in_quotes(sheet_name) +
                 " this import writes is here already; add --force to "
                 "replace it");

        Picture sheet;
        sheet.width = static_cast<int>(width);
        sheet.height = static_cast<int>(height);
        sheet.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        for (int i : used) {
            SheetSet& set = sets_[static_cast<std::size_t>(i)];
            load_pixels(set);
            for (int t = 0; t < set.count; ++t) {
                const int local = set.collection() ? set.ts.images[static_cast<std::size_t>(t)].id : t;
                Picture tile = tile_picture(set, local);
                if (set.ts.transparent != "ff00ff") set.magenta_pixels += magenta_in(tile);
                put_tile(sheet, tile, t % set.layout_columns, set.first_row + t / set.layout_columns);
            }
        }
        for (std::size_t p = 0; p < uses_.size(); ++p)
            if (uses_[p].flags) {
                const SheetSet& set = sets_[static_cast<std::size_t>(uses_[p].set)];
                put_tile(sheet, flipped_tile(tile_picture(set, uses_[p].local), uses_[p].flags),
                         final_number[p] % columns, final_number[p] / columns);
            }
        // Written with the map set, as one of its files.
        extra_files_.push_back({sheet_name, png_bytes(sheet)});
        sheet_note_ = "tarvilo: wrote the tile-set " + sheet_name + " (" + counted(tiles, "tile", "tiles") + " of " +
                      size_text(tile_width_, tile_height_) + ")\n";
    }

    terrain_ = sheet_terrain_sets(used, final_number);

    // The provisional numbers in the grids become the sheet's.
    std::vector<std::uint32_t> renumber(uses_.size() + 1, 0);
    for (std::size_t p = 0; p < uses_.size(); ++p) renumber[p + 1] = stored_cell(final_number[p]);
    for (LayerGrid& grid : doc.layers)
        for (int page = 1; page <= doc.size.pages; ++page)
            for (int row = 0; row < doc.size.map_rows; ++row) {
                std::uint32_t* cells = grid.stored() + cell_index(page, row, 0);
                if (!cells_written(grid, cell_index(page, row, 0), doc.size.map_cols)) continue;
                for (int col = 0; col < doc.size.map_cols; ++col) cells[col] = renumber[cells[col]];
            }
    return sheet_name;
}

void Importer::print_notes() const {
    for (const MapNote& n : notes_) {
        std::vector<std::string> lost;
        if (n.faded)
            lost.push_back("the opacity of " + counted(n.faded, "layer or group", "layers or groups") +
                           " (drawn opaque)");
        if (n.tinted) lost.push_back("the tint of " + counted(n.tinted, "layer or group", "layers or groups"));
        if (n.hidden_left)
            lost.push_back(counted(n.hidden_left, "hidden layer or group", "hidden layers or groups") +
                           " (left out, as the peer leaves them out; --layers takes a hidden layer)");
        if (n.hidden_shown)
            lost.push_back(counted(n.hidden_shown, "hidden layer", "hidden layers") + " named by --layers (shown)");
        if (!n.left_out.empty()) {
            std::string names;
            for (const std::string& name : n.left_out) names += (names.empty() ? "" : ", ") + name;
            lost.push_back(
                counted(static_cast<long long>(n.left_out.size()), "visible tile layer", "visible tile layers") +
                " left out by --layers: " + names);
        }
        if (n.shifted)
            lost.push_back("the offset or parallax of " + counted(n.shifted, "layer or group", "layers or groups"));
        for (int index : n.sets) {
            const SheetSet& set = sets_[static_cast<std::size_t>(index)];
            if (set.ts.offset_x || set.ts.offset_y)
                lost.push_back("the tile offset (" + std::to_string(set.ts.offset_x) + ", " +
                               std::to_string(set.ts.offset_y) + ") of tileset " + in_quotes(set.ts.name));
            if (!set.ts.transparent.empty() && set.ts.transparent != "ff00ff")
                lost.push_back("the transparent colour #" + set.ts.transparent + " of tileset " +
                               in_quotes(set.ts.name) + " (the editor makes magenta, #ff00ff, transparent)");
            if (set.ts.terrain_sets_skipped)
                lost.push_back(counted(set.ts.terrain_sets_skipped, "Wang set", "Wang sets") + " of tileset " +
                               in_quotes(set.ts.name) +
                               " in a form the editor does not read (corner and edge colours of the peer's versions "
                               "before 1.5, no colours, or more than 254)");
            if (set.magenta_pixels)
                lost.push_back(counted(set.magenta_pixels, "magenta pixel", "magenta pixels") + " of tileset " +
                               in_quotes(set.ts.name) +
                               ", which the editor shows transparent though the set does not say so");
        }
        if (!n.animated.empty())
            lost.push_back("the animation of " + counted(static_cast<long long>(n.animated.size()), "tile", "tiles") +
                           " (its first frame kept)");
        if (n.objects) lost.push_back(counted(n.objects, "object layer", "object layers"));
        if (n.images) lost.push_back(counted(n.images, "image layer", "image layers"));
        // How it came in, where that is not as the map says.
        std::vector<std::string> taken;
        if (!n.placement.empty()) taken.push_back(n.placement);
        for (int index : n.sets) {
            const SheetSet& set = sets_[static_cast<std::size_t>(index)];
            if (set.collection()) continue;
            const bool other_count = set.declared_count > 0 && set.declared_count != set.count;
            const bool other_columns = set.declared_columns > 0 && set.declared_columns != set.columns;
            const std::string cut = ": the tiles are cut from the image as it is";
            const std::string name = "tileset " + in_quotes(set.ts.name);
            if (other_count)
                taken.push_back(name + " declares " + counted(set.declared_count, "tile", "tiles") +
                                ", its image holds " + std::to_string(set.count) + cut +
                                (other_columns ? ", " + std::to_string(set.columns) + " to a row (not " +
                                                     std::to_string(set.declared_columns) + ")"
                                               : std::string()));
            else if (other_columns)
                taken.push_back(name + " declares " + counted(set.declared_columns, "column", "columns") +
                                ", its image holds " + std::to_string(set.columns) + cut);
        }
        for (const std::string& item : taken) std::cerr << "tarvilo: note: " << n.file << ": " << item << "\n";
        if (lost.empty()) continue;
        std::string text;
        for (const std::string& item : lost) text += (text.empty() ? "" : "; ") + item;
        std::cerr << "tarvilo: note: " << n.file << ": not kept: " << text << "\n";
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
    if (read_whole_file(image, a, max_image_file_bytes) && read_whole_file(here, b, max_image_file_bytes) && a == b)
        return false;
    fail("the tile-set image " + in_quotes(image) + " would be copied here, but a different " +
         in_quotes(fs::path(image).filename().string()) + " is here already; rename or move the one here");
}

// Reads and decodes the maps a few files ahead of the one being checked and
// put into the grids, on other threads: the files are independent, and the
// reading is most of an import's work. A file's error comes out when that file
// is taken, so the maps are still refused in the order they were given.
class MapReadAhead {
public:
    MapReadAhead(const std::vector<std::string>& files, const TiledReading& reading)
        : files_(files), reading_(reading) {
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
        pending_.push_back(std::async(std::launch::async, [this, &file] { return read_tiled_map(file, reading_); }));
    }
    const std::vector<std::string>& files_;
    const TiledReading& reading_;
    std::size_t started_ = 0;
    std::deque<std::future<TiledMap>> pending_;
};

}  // namespace

int run_import(const ImportOptions& options) {
    // A save cut short while renaming is completed first, so that the set the
    // import may replace is the one the editor would load.
    complete_interrupted_save("nothing was imported");
    const MapSetIdentity identity_at_start = map_set_identity();
    if (options.files.size() > static_cast<std::size_t>(max_page))
        fail(std::to_string(options.files.size()) + " maps given; the editor holds at most " +
             std::to_string(max_page) + " pages: import them into several folders, at most " +
             std::to_string(max_page) + " each");
    if (file_exists(map_file_names[0]) && !options.force)
        fail("a map set is here already (map1.txt); add --force to replace it");

    // Each map is checked and its cells put into the grids as it comes, so that
    // only the few maps read ahead hold their gids at a time. Nothing is
    // written before every cell of every map has passed.
    std::optional<CellBox> region;
    if (!options.region.empty()) {
        region = CellBox{options.region[0], options.region[1], options.region[2], options.region[3]};
        if (!grid_holds(region->width, region->height))
            fail("--region " + box_text(*region) + ": a part of " + size_text(region->width, region->height) +
                     " cells, which the grid cannot take: " + grid_limits +
                     "; give a WIDTH and HEIGHT of at least 1 "
                     "within them",
                 2);
    }
    auto set = std::make_unique<MapDocument>();
    for (LayerGrid& grid : set->layers) use_huge_pages(grid);  // filled whole and dropped when the command ends
    Importer importer(options.force, region);
    TiledReading to_read;
    to_read.region = region;
    to_read.before_layers = [&region](const TiledMap& map) { check_map_header(map, region); };
    MapReadAhead reading(options.files, to_read);
    std::string first_file;
    for (std::size_t taken = 0; taken < options.files.size(); ++taken) {
        TiledMap map = reading.take();
        if (taken == 0) first_file = map.file;
        importer.add_map(map, options.layers, static_cast<int>(taken) + 1, *set);
    }
    MapSize size = importer.page_size();
    size.pages = static_cast<int>(options.files.size());
    set->size = size;
    set->tileset_name = importer.finish(*set, first_file);
    if (set->tileset_name == no_tileset_name)
        std::cerr << "tarvilo: note: no layer holds a tile, and the map names no tile-set of its tile size: the map "
                     "set names none, so line 1 reads \"???\"\n";

    const std::string image = importer.copied_image();
    std::vector<SetExtraFile>& extras = importer.extra_files();
    std::string copy_note;
    if (!image.empty() && needs_copy(image)) {
        extras.push_back({set->tileset_name, read_file_or_fail(image, max_image_file_bytes, "a tile-set image")});
        copy_note = "tarvilo: copied the tile-set image " + image + " here\n";
    }
    importer.print_notes();
    // The terrain sets go beside the tile-set image. Without any, the terrain
    // file of an image copied in is the image's and stays; that of a sheet
    // this import composed would describe the old sheet, and is emptied.
    const std::string terrain_file = terrain_file_name(set->tileset_name);
    const bool composed = image.empty() && names_tileset(set->tileset_name);
    std::string terrain_note;
    if (!importer.terrain_sets().sets.empty() || (composed && file_exists(terrain_file))) {
        extras.push_back({terrain_file, terrain_sets_text(importer.terrain_sets())});
        terrain_note = "tarvilo: wrote the terrain sets " + terrain_file + " (" +
                       counted(static_cast<long long>(importer.terrain_sets().sets.size()), "set", "sets") + ")\n";
    }
    // The map files, the images and the terrain file as one replacement: a
    // failed or killed import leaves all of them as they were. Another
    // program's change to the map files since the import began is not
    // replaced silently.
    if (!(map_set_identity() == identity_at_start))
        fail(
            "the map set here changed on disk since the import began; nothing was imported (run it again to "
            "replace the new one)");
    if (!save_map_set(*set, true, extras))
        fail("the map set could not be saved" + file_failure_suffix() + "; the old one is kept, with its tile-set");
    std::cerr << importer.sheet_note() << copy_note << terrain_note;
    std::cerr << "tarvilo: imported " << size.pages << (size.pages == 1 ? " page" : " pages") << " of " << size.map_cols
              << " x " << size.map_rows << " tiles of " << size.tile_width << " x " << size.tile_height << "\n";
    // The editor needs its text table and font beside the map set.
    try {
        prepare_for_editor(installed_share_dir());
    } catch (const CommandError& e) {
        std::cerr << "tarvilo: note: the folder is not ready for the editor: " << e.what() << "\n";
    }
    return 0;
}
