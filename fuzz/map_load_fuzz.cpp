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
#include <string>
#include <vector>

namespace {

LayerGrid grid_storage[3];
LayerGrid* const grids[3] = {&grid_storage[0], &grid_storage[1], &grid_storage[2]};
const LayerGrid* const saved_grids[3] = {&grid_storage[0], &grid_storage[1], &grid_storage[2]};

std::vector<std::int32_t> region(const MapSize& size) {
    std::vector<std::int32_t> cells;
    cells.reserve(3 * static_cast<std::size_t>(size.pages) * size.map_rows * size.map_cols);
    for (int layer = 0; layer < 3; ++layer)
        for (int p = 1; p <= size.pages; ++p)
            for (int r = 0; r < size.map_rows; ++r)
                for (int c = 0; c < size.map_cols; ++c) cells.push_back(get_cell(*grids[layer], cell_index(p, r, c)));
    return cells;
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
    std::vector<std::int32_t> before = region(loaded);
    const std::size_t per_layer = before.size() / 3;
    for (int layer = 1; layer < 3; ++layer) {
        auto first = before.begin() + static_cast<long>(layer * per_layer), last = first + static_cast<long>(per_layer);
        bool has_tiles = false;
        for (auto it = first; it != last; ++it) has_tiles = has_tiles || *it > 0;
        if (!has_tiles) std::fill(first, last, -1);
    }
    std::string name = reader.tileset_name;
    if (name.find('\n') != std::string::npos) return 0;  // a name line cannot hold a line end
    const MapSetBytes written = map_set_bytes(name, loaded, saved_grids);
    MapSetReader again;
    open_map_set_bytes(again, {1, 1, 1, 1, 0}, written);
    read_map_set_cells(again, grids);
    if (again.tileset_name != name) std::abort();
    if (region(loaded) != before) std::abort();
    return 0;
}
