// The terrain brush on a whole page of 200 x 1000 cells, through the editor's
// own paths (its history records every step), no display: a Ctrl fill of
// terrain over the whole page against a Ctrl fill of one tile over it (the
// tile tool's own fill, the floor these are measured against), and a stroke's
// one cell. The terrain set is corner16 of `terrain init`, read from its file.
#include "core/editor_state.h"
#include "core/map_history.h"
#include "core/terrain_brush.h"
#include "model/area_tools.h"
#include "model/terrain_layouts.h"
#include "model/terrain_set.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

constexpr int rows = 200, cols = 1000;

// A working directory with the set's terrain file, the map one page of tile 0 (the first terrain alone).
void set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarvilo-terrain-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    TerrainSets sets;
    sets.sets.push_back(layout_terrain_set(*terrain_layout("corner16"), "ground", 0, 4, "grass", "sand"));
    std::ofstream("bench.png.terrain") << terrain_sets_text(sets);
    map_document.tileset_name = "bench.png";
    map_rows = rows;
    map_cols = cols;
    tile_width = tile_height = 8;
    current_page = 1;
    active_layer = 1;
    for (int r = 0; r < rows; ++r) fill_cells(layer1_cells, cell_index(1, r, 0), cols, 0);
    load_terrain_sets(true);
    palette_shows_terrains = true;
}

void BM_TerrainFillWholePage(benchmark::State& state) {
    set_up();
    int terrain = 1;
    for (auto _ : state) {
        terrain = 3 - terrain;
        picked_terrain = {0, terrain};
        fill_terrain(1, 100, 500);
    }
    state.counters["cells"] = rows * cols;
}

void BM_TileFillWholePage(benchmark::State& state) {
    set_up();
    std::vector<CellRun> runs;
    std::int32_t value = 0;
    for (auto _ : state) {
        value = 15 - value;
        flood_fill_runs(layer1_cells, {1, rows, cols}, 100, 500, value, runs);
        begin_map_step(StepKind::flood_fill);
        for (const CellRun& run : runs) fill_map_cells(1, run.first, run.count, value);
        end_map_step();
    }
    state.counters["cells"] = rows * cols;
}

// One cell of a stroke, with the cells around it chosen again, on a page painted at random.
void BM_TerrainStrokeCell(benchmark::State& state) {
    set_up();
    std::mt19937 random(3);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) set_cell(layer1_cells, cell_index(1, r, c), static_cast<int>(random() % 16));
    int terrain = 1, cell = 0;
    for (auto _ : state) {
        terrain = 3 - terrain;
        cell = (cell + 7919) % (rows * cols);
        picked_terrain = {0, terrain};
        paint_terrain_box(StepKind::paint, cell / cols, cell % cols, cell / cols, cell % cols, nullptr,
                          static_cast<std::uint8_t>(terrain));
        end_map_step();
    }
}

}  // namespace

BENCHMARK(BM_TerrainFillWholePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileFillWholePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainStrokeCell)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
