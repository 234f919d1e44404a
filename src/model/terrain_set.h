// Terrain sets of a tile-set: which terrains (grass, sand, wall) each tile
// shows at its four corners and four edges, and the terrain file that keeps
// them beside the tile-set image ("tiles.png.terrain"). Plain data and text,
// no display; the autotile rule that uses them is in model/autotile.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The eight places of a tile, in the peer editors' "wangid" order: clockwise
// from the top edge. Even places are edges, odd places corners.
enum TerrainPlace : int {
    place_top = 0,
    place_top_right = 1,
    place_right = 2,
    place_bottom_right = 3,
    place_bottom = 4,
    place_bottom_left = 5,
    place_left = 6,
    place_top_left = 7,
};

// A terrain number per place: 0 for none, 1.. for the set's terrains.
using TerrainId = std::array<std::uint8_t, 8>;
constexpr int max_terrains = 254;
// Tile numbers a terrain file may name: below the most tiles a sheet the
// editor reads can hold (64 M pixels in tiles of 8 x 8).
constexpr std::int32_t max_terrain_tiles = 1 << 20;

// Corner sets match tiles by their corners, edge sets by their edges, mixed sets by both.
enum class TerrainKind { corner, edge, mixed };
const char* terrain_kind_name(TerrainKind kind);
std::optional<TerrainKind> terrain_kind_named(const std::string& name);
// Whether place `p` counts for a set of this kind.
constexpr bool place_counts(TerrainKind kind, int p) {
    return kind == TerrainKind::mixed || (kind == TerrainKind::corner) == (p % 2 == 1);
}

struct Terrain {
    std::string name;
    std::string colour = "#808080";  // "#rrggbb"
    int tile = -1;                   // the tile that stands for it, -1 for none
    double probability = 1.0;
};

struct TerrainTile {
    std::int32_t tile = 0;
    TerrainId terrains{};
    double probability = 1.0;  // its weight among tiles of the same terrains
};

struct TerrainSet {
    std::string name;
    TerrainKind kind = TerrainKind::corner;
    int tile = -1;                   // the tile that stands for the set, -1 for none
    std::vector<Terrain> terrains;   // terrain n is terrains[n - 1]
    std::vector<TerrainTile> tiles;  // sorted by tile, one entry per tile
    const TerrainTile* find(std::int32_t tile_number) const;
};

// What a terrain file holds: its sets by name, and the lines this program does not know, kept as they are.
struct TerrainSets {
    std::vector<TerrainSet> sets;
    std::vector<std::string> other_lines;
    TerrainSet* find(const std::string& name);
    const TerrainSet* find(const std::string& name) const;
};

// The terrain file of a tile-set image: the image's name with ".terrain" added.
std::string terrain_file_name(const std::string& tileset_image);
// The most a terrain file may hold; a larger one is refused unread.
constexpr std::size_t max_terrain_file_bytes = 16u << 20;

// The text of a terrain file: sorted, one line per set, terrain and tile. See
// write_terrain_sets in terrain_set.cpp for the lines.
std::string terrain_sets_text(const TerrainSets& sets);

// A fault of a terrain file, with its line (counted from 1).
struct TerrainFileError {
    int line = 0;
    std::string what;
};
// Reads terrain file text. False, with the first fault, when a line this
// program knows is malformed; lines it does not know are kept in other_lines.
bool parse_terrain_sets(const std::string& text, TerrainSets& sets, TerrainFileError& error);

// How the terrain file of a tile-set was found.
enum class TerrainFileRead { read, missing, too_large, malformed };
// Reads `path` through the checked open (regular files only, within
// max_terrain_file_bytes); a missing file gives no sets.
TerrainFileRead read_terrain_file(const std::string& path, TerrainSets& sets, TerrainFileError& error);

// The places of a tile drawn flipped as the peers flip a cell: the diagonal
// flip (an x / y swap) first, then the horizontal, then the vertical.
TerrainId flipped_terrains(const TerrainId& terrains, bool horizontal, bool vertical, bool diagonal);

// Adds the terrains and tiles of `tile` to a set, replacing what the tile had.
void put_terrain_tile(TerrainSet& set, const TerrainTile& tile);
