// Reading maps made with other tile editors, in the TMX (XML) and TMJ (JSON)
// formats, with their tilesets embedded or in .tsx / .tsj files: the sizes,
// the one tileset's image, and the tile layers' gids decoded from CSV or
// base64 (uncompressed, zlib, gzip or zstd). What the editor cannot hold is
// refused with a CommandError naming the file and the place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TiledLayer {
    std::string name;
    std::vector<std::uint32_t> gids;  // width x height, row by row, flip bits kept
};

struct TiledTileset {
    int firstgid = 1;
    int tile_width = 0, tile_height = 0;
    int margin = 0, spacing = 0;
    int tilecount = 0, columns = 0;
    std::string image;                      // absolute path
    int image_width = 0, image_height = 0;  // 0 when the file does not say
    std::string transparent;                // "ff00ff" style, empty when none
};

struct TiledMap {
    std::string file;
    std::string orientation;
    bool infinite = false;
    int width = 0, height = 0, tile_width = 0, tile_height = 0;
    std::vector<TiledTileset> tilesets;
    std::vector<TiledLayer> layers;    // tile layers in drawing order, groups flattened
    std::vector<std::string> skipped;  // other layers: "object layer \"x\""
};

// Reads a .tmx or .tmj (.json) map; fails with status 1 on anything it cannot read.
TiledMap read_tiled_map(const std::string& path);

// Decodes base64 text (whitespace ignored); false on a character outside the alphabet.
bool decode_base64(std::string_view text, std::string& bytes);
// Inflates zlib, gzip or zstd data that must come out exactly `size` bytes; false otherwise.
bool decompress(const std::string& method, const std::string& data, std::size_t size, std::string& out);
