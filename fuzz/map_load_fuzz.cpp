// Feeds arbitrary bytes to the loader's file code as map1.txt, map2.txt and
// map3.txt: the name line, the size line and the cells read in step must never
// touch memory outside the grids, whatever the files hold. Where the sizes can
// be held and the map is small, the loaded region is also saved and read back,
// which must give the same cells.
#include "core/editor_state.h"
#include "map_fuzz_input.h"
#include "mapfile/map_set.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::int32_t* const grids[3] = {layer1_cells, layer2_cells, layer3_cells};
const std::int32_t* const saved_grids[3] = {layer1_cells, layer2_cells, layer3_cells};

std::vector<std::int32_t> region(const MapSize& size) {
    std::vector<std::int32_t> cells;
    for (int layer = 0; layer < 3; ++layer)
        for (int p = 1; p <= size.pages; ++p)
            for (int r = 0; r < size.map_rows; ++r)
                for (int c = 0; c < size.map_cols; ++c) cells.push_back(grids[layer][cell_index(p, r, c)]);
    return cells;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tarvilo-fuzz-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    if (!write_fuzz_map_files(data, size)) std::abort();
    MapSetReader reader;
    if (!open_map_set(reader, {60, 60, 15, 10, 1})) std::abort();
    const bool holdable = map_size_holdable(reader.size);
    const MapSize loaded = reader.size;
    read_map_set_cells(reader, grids);
    if (!holdable || static_cast<long>(loaded.pages) * loaded.map_rows * loaded.map_cols > 20000) return 0;

    // What was loaded saves and reads back unchanged, except that a layer 2 or 3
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
    if (!save_map_set(name, loaded, saved_grids, false)) std::abort();
    MapSetReader again;
    if (!open_map_set(again, {1, 1, 1, 1, 0})) std::abort();
    read_map_set_cells(again, grids);
    if (again.tileset_name != name) std::abort();
    if (region(loaded) != before) std::abort();
    return 0;
}
