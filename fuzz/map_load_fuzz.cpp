// Feeds arbitrary bytes to the map-set parser as map1.txt, map2.txt and
// map3.txt, in memory: the name line, the size line and the cells read in step
// must never touch memory outside the grids, whatever the files hold. Where
// the sizes can be held and the map is small, the loaded region is also
// written out and read back, which must give the same cells.
#include "map_fuzz_input.h"
#include "model/map_set.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

LayerGrid grid_storage[3];
LayerGrid* const grids[3] = {&grid_storage[0], &grid_storage[1], &grid_storage[2]};
const LayerGrid* const saved_grids[3] = {&grid_storage[0], &grid_storage[1], &grid_storage[2]};
// The written set read back, beside the first reading, so that the two are compared row by row in place.
LayerGrid again_storage[3];
LayerGrid* const again_grids[3] = {&again_storage[0], &again_storage[1], &again_storage[2]};

// Calls `row(first, count)` for the cells of each row of the loaded region.
template <typename Row>
bool every_row(const MapSize& size, Row row) {
    for (int p = 1; p <= size.pages; ++p)
        for (int r = 0; r < size.map_rows; ++r)
            if (!row(cell_index(p, r, 0), size.map_cols)) return false;
    return true;
}

// Whether a layer's region holds a tile above 0 (stored as 2 and up, below the negative values' words).
bool has_tiles(const LayerGrid& grid, const MapSize& size) {
    return !every_row(size, [&](int first, int count) {
        return std::none_of(grid.stored() + first, grid.stored() + first + count,
                            [](std::uint32_t c) { return cell_value(c) > 0; });
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MapSetBytes input;
    if (!fuzz_map_set_bytes(data, size, input)) return 0;
    MapSetReader reader;
    open_map_set_bytes(reader, {60, 60, 15, 10, 1}, input);
    const bool holdable = map_size_holdable(reader.size);
    const MapSize loaded = reader.size;
    // An absent layer file empties its whole region, up to 20 million cells:
    // one fill, the same for every size, so large regions only slow the search.
    const long cells = holdable ? static_cast<long>(loaded.pages) * loaded.map_rows * loaded.map_cols : 0;
    if ((!input.present[1] || !input.present[2]) && cells > 100000) return -1;
    read_map_set_cells(reader, grids);
    if (!holdable || cells > 20000) return 0;

    // What was loaded writes and reads back unchanged, except that a layer 2 or 3
    // without a tile above 0 has no file and reads back empty.
    bool tiles[3] = {true, has_tiles(*grids[1], loaded), has_tiles(*grids[2], loaded)};
    std::string name = reader.tileset_name;
    if (name.find('\n') != std::string::npos) return 0;  // a name line cannot hold a line end
    const MapSetBytes written = map_set_bytes(name, loaded, saved_grids);
    MapSetReader again;
    open_map_set_bytes(again, {1, 1, 1, 1, 0}, written);
    read_map_set_cells(again, again_grids);
    if (again.tileset_name != name) std::abort();
    for (int layer = 0; layer < 3; ++layer) {
        const std::uint32_t* was = grids[layer]->stored();
        const std::uint32_t* is = again_grids[layer]->stored();
        const bool same = every_row(loaded, [&](int first, int count) {
            if (!tiles[layer])
                return std::all_of(is + first, is + first + count, [](std::uint32_t c) { return c == 0; });
            return std::memcmp(was + first, is + first, static_cast<std::size_t>(count) * 4) == 0;
        });
        if (!same) std::abort();
    }
    return 0;
}
