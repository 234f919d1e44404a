// The terrain brush: the terrain sets of the tile-set as the editor holds them
// (read from the terrain file beside the image), which palette is shown (the
// tile-set's tiles or the sets' terrains, switched with T), the terrain
// picked, painting it under the pointer, over a rectangle or a fill, and the
// cells painted for which the set has no tile of their terrains.
#pragma once

#include "model/history.h"
#include "model/terrain_set.h"

#include <cstdint>
#include <string>
#include <vector>

// The terrain sets of the tile-set; empty when it has no terrain file (or
// the file could not be read: terrain_file_problem then says why).
extern TerrainSets terrain_sets;
extern std::string terrain_file_problem;
// Reads the terrain file of the tile-set named in the map document, when the
// tile-set differs from the one read last (or `again`).
void load_terrain_sets(bool again = false);

// Whether the palette shows the terrains rather than the tiles.
extern bool palette_shows_terrains;
// The terrain picked: set index into terrain_sets.sets, terrain number from 1.
struct PickedTerrain {
    int set = -1;
    int terrain = 0;
    bool operator==(const PickedTerrain&) const = default;
};
extern PickedTerrain picked_terrain;
// Counts the readings of the terrain file, for what is drawn from the sets.
extern int terrain_sets_version;
// T pressed: the palette switches between tiles and terrains, each keeping
// its own scroll; the selected tile stays as it was.
void toggle_terrain_palette();
// Back to the tiles (a tile picked from the map, a block taken from it).
void show_tile_palette();
// Whether the left and right buttons paint terrain: the terrain palette is
// shown and a terrain of a set is picked.
bool terrain_painting();
// The terrain `button` paints: the picked one for the left button, the set's
// first (its ground) for the right; 0 for none.
std::uint8_t terrain_of_button(int button);

// The tile that stands for terrain `terrain` of `set`: its own tile, else the
// first tile of the set all of whose places that count hold it; -1 for none.
int terrain_tile(const TerrainSet& set, int terrain);

// Paints `terrain` of the picked set over the cells of rows r0..r1 and columns
// c0..c1 of the current page's active layer (inside the map) for which `mask`
// (one byte per cell of that box, row by row; null: all) is set, inside a step
// of `kind` (opened when a cell changes, left open for the caller); marks the
// view stale when a cell changed. True when a cell changed.
bool paint_terrain_box(StepKind kind, int r0, int c0, int r1, int c1, const std::vector<std::uint8_t>* mask,
                       std::uint8_t terrain);
// A terrain stroke under the pointer's cell with `button`; the cells the
// pointer crossed since the stroke's last cell are painted too.
void paint_terrain_under_pointer(int button, int row, int column);
// The button let go: the next stroke starts afresh.
void end_terrain_stroke();
// A Ctrl click with terrain: the cells joined to (row, column) through their
// sides that hold what it holds (the same terrains, for a tile of the set;
// else the same tile, or empty), painted as one step.
void fill_terrain(int button, int row, int column);

// The tiles a terrain stroke at (row, column) would write now: (row, column, tile) of each cell it would change.
struct PreviewCell {
    int row = 0, column = 0;
    std::int32_t tile = 0;
};
std::vector<PreviewCell> terrain_preview(int row, int column);

// The terrain palette: one slot per terrain, a row per set; a slot is a
// palette cell (the tile scaled as the tile palette scales it) with a line for
// the terrain's name under it. Slot (set s, terrain t) lies at
// ((t - 1) x width, s x height) in the palette's content, which scrolls and
// starts where the tile palette's does.
constexpr float terrain_name_height = 16;
constexpr int palette_origin_x = 10, palette_origin_y = 460;
struct TerrainSlot {
    float width, height;
};
TerrainSlot terrain_slot_size(float cell_width, float cell_height);
// The size of the terrain palette's content.
void terrain_palette_size(float cell_width, float cell_height, double& width, double& height);
// The terrain whose slot holds screen point (x, y), hit as the tile palette hits its
// cells (the slots as drawn, moved left and up by the drawing offset); set -1 for none.
PickedTerrain terrain_under(int x, int y, float cell_width, float cell_height, int scroll_x, int scroll_y);

// Cells painted with terrain for which the set has no tile of their terrains
// (the nearest was taken): outlined by the map view while they still hold that tile.
struct TerrainGap {
    int layer = 0, page = 0, row = 0, column = 0;
    std::int32_t tile = 0;
};
extern std::vector<TerrainGap> terrain_gaps;
// Forgets them all (a new map loaded or chosen).
void drop_terrain_gaps();
