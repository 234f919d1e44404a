// Reading maps made with other tile editors, in the TMX (XML) and TMJ (JSON)
// formats, with their tilesets embedded or in .tsx / .tsj files: the sizes,
// the one tileset's image, and the tile layers' gids decoded from CSV or
// base64 (uncompressed, zlib, gzip or zstd), a finite map's whole or up to a
// region's last row, an infinite map's in the chunks that hold tiles. What the
// editor cannot hold is refused with a CommandError naming the file and the place.
#pragma once

#include "model/terrain_set.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A tile layer or a group, with what the editor cannot keep of it.
struct TiledNode {
    std::string name;
    bool group = false;
    bool visible = true;
    bool faded = false;     // opacity below 1
    bool tinted = false;    // a tint colour other than white
    bool shifted = false;   // an offset
    bool parallax = false;  // a parallax factor other than 1
};

// A rectangle of cells in a map's own coordinates (negative ones in an infinite map).
struct CellBox {
    int col = 0, row = 0, width = 0, height = 0;
    long long cells() const { return static_cast<long long>(width) * height; }
    bool empty() const { return width <= 0 || height <= 0; }
    // The cells both hold; empty when they do not meet.
    CellBox meet(const CellBox& other) const;
    // The smallest box holding both; an empty box adds nothing.
    CellBox join(const CellBox& other) const;
};

// Cells of a layer: `box` and its gids, row by row, flip bits kept.
struct TiledChunk {
    CellBox box;
    std::vector<std::uint32_t> gids;
};

struct TiledLayer {
    std::string name;
    // A finite map's cells (its width x height, or only the part a region asks
    // for, as `box` says); an infinite map's in `chunks`.
    std::vector<std::uint32_t> gids;
    CellBox box;
    // An infinite map's stored chunks that hold a tile (those a region asks for).
    std::vector<TiledChunk> chunks;
    std::vector<int> chain;  // this layer's node, then the groups holding it, innermost first
    bool shown = true;       // the layer and every group holding it are visible
};

// One image of a collection tile-set.
struct TiledImage {
    int id = 0;
    std::string path;  // absolute path
    int width = 0, height = 0;
};

struct TiledTileset {
    std::string name;
    std::string file;  // where it is defined: the map, or its .tsx / .tsj
    int firstgid = 1;
    int tile_width = 0, tile_height = 0;
    int margin = 0, spacing = 0;
    int tilecount = 0, columns = 0;
    std::string image;                              // absolute path; empty for a collection of images
    int image_width = 0, image_height = 0;          // 0 when the file does not say
    std::string transparent;                        // "ff00ff" style, lower case, empty when none
    int offset_x = 0, offset_y = 0;                 // the tile offset it draws its tiles with
    std::vector<TiledImage> images;                 // a collection's images, by id
    std::vector<std::pair<int, int>> first_frames;  // animated tile id -> the tile id of its first frame
    std::vector<TerrainSet> terrain_sets;           // its Wang sets, by the set's own tile ids
    int terrain_sets_skipped = 0;                   // Wang sets it has that cannot be read
};

struct TiledMap {
    std::string file;
    std::string orientation;
    bool infinite = false;
    int width = 0, height = 0, tile_width = 0, tile_height = 0;
    std::vector<TiledTileset> tilesets;
    std::vector<TiledLayer> layers;  // tile layers in drawing order, groups flattened
    std::vector<TiledNode> nodes;    // tile layers and groups, as TiledLayer::chain names them
    int object_layers = 0, image_layers = 0;
    std::optional<CellBox> region;  // the part of every layer read, when a region was asked for
    long long chunk_cells = 0;      // the cells its infinite layers' chunks hold, all layers together
};

// What a reading asks for besides the map as it is.
struct TiledReading {
    // Only these cells of every tile layer: a finite map's data is decoded up
    // to the region's last row, an infinite map's chunks outside it are not decoded.
    std::optional<CellBox> region;
    // Called with the map's sizes and tile-sets before any layer is decoded;
    // may refuse the map.
    std::function<void(const TiledMap&)> before_layers;
};

// The most cells an infinite map's chunks that hold tiles may hold, all its
// layers together: sixteen pages (a region keeps only the chunks it meets).
constexpr long long max_chunk_cells = 16LL * 200 * 1000;

// Reads a .tmx or .tmj (.json) map; fails with status 1 on anything it cannot read.
TiledMap read_tiled_map(const std::string& path, const TiledReading& reading = {});
// The same over the map file's text, already read; `path` gives its format
// by its extension and the place its tilesets and images are looked for.
TiledMap read_tiled_map_text(const std::string& path, const std::string& text, const TiledReading& reading = {});

// How deep groups may nest in a map that is read.
constexpr int max_group_depth = 100;

// The cells the peer bounds an infinite layer by: the 16 x 16 blocks (aligned
// on multiples of 16 from the map's origin) that hold a tile.
CellBox tiled_chunk_bounds(const TiledLayer& layer);

// Decodes base64 text (whitespace ignored); false on a character outside the
// alphabet, or when it would give more than `max_bytes` bytes.
bool decode_base64(std::string_view text, std::string& bytes, std::size_t max_bytes = SIZE_MAX);
// Inflates zlib, gzip or zstd data that must come out exactly `size` bytes; false otherwise.
bool decompress(const std::string& method, const std::string& data, std::size_t size, std::string& out);
