// The full grid as a map set, for the tools that need one: 99 pages of 200
// rows x 1000 columns of 20 px tiles in all three layers, every cell a tile
// number that varies with page, row and layer, and no tile-set image ("???").
#pragma once

#include "model/map_set.h"

#include <memory>
#include <string>

// Writes it into `dir` with the editor's save (not synced); false when that fails.
inline bool write_full_grid_set(const std::string& dir) {
    const MapSize size{20, 20, 1000, 200, max_page};
    const auto grids = std::make_unique<LayerGrid[]>(3);
    for (int layer = 0; layer < 3; ++layer)
        for (int page = 1; page <= size.pages; ++page)
            for (int row = 0; row < size.map_rows; ++row)
                fill_cells(grids[layer], cell_index(page, row, 0), size.map_cols, (page * 31 + row * 7 + layer) % 500);
    const LayerGrid* const saved[3] = {&grids[0], &grids[1], &grids[2]};
    return save_map_set("???", size, saved, false, dir);
}
