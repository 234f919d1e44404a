// Speed of the autotile rule over a full page of 200 x 1000 cells, no display:
// the terrains worked out from the painted tiles (votes at every corner and
// edge) and every cell's tile chosen again, for a corner16 set and a blob47
// set, from random painting; and the choice alone from a CSV's terrains.
#include "model/autotile.h"
#include "model/terrain_layouts.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int rows = 200, cols = 1000;

// A page of the layout's tiles painted at random, as a user's painting would leave it before autotile.
std::vector<std::int32_t> painted_page(const TerrainSet& set) {
    std::mt19937 random(11);
    std::vector<std::int32_t> cells(static_cast<std::size_t>(rows) * cols);
    for (auto& cell : cells) cell = set.tiles[random() % set.tiles.size()].tile;
    return cells;
}

void autotile_page(benchmark::State& state, const char* layout) {
    const TerrainSet set = layout_terrain_set(*terrain_layout(layout), layout, 0, 8, "a", "b");
    const TerrainRule rule(set);
    const std::vector<std::int32_t> painted = painted_page(set);
    std::vector<std::int32_t> cells;
    for (auto _ : state) {
        state.PauseTiming();
        cells = painted;
        state.ResumeTiming();
        CellBlock block{cells.data(), rows, cols, cols, 1, 0, 0};
        const TerrainField field = field_from_tiles(rule, block);
        const Resolved resolved = resolve_cells(rule, field, block);
        benchmark::DoNotOptimize(resolved.changed);
    }
}

void BM_AutotilePageCorner16(benchmark::State& state) { autotile_page(state, "corner16"); }
void BM_AutotilePageBlob47(benchmark::State& state) { autotile_page(state, "blob47"); }

void BM_AutotilePageFromTerrains(benchmark::State& state) {
    const TerrainSet set = layout_terrain_set(*terrain_layout("corner16"), "corner16", 0, 8, "a", "b");
    const TerrainRule rule(set);
    std::mt19937 random(5);
    std::vector<std::uint8_t> terrains(static_cast<std::size_t>(rows) * cols), take(terrains.size(), 1);
    for (auto& t : terrains) t = static_cast<std::uint8_t>(1 + random() % 2);
    std::vector<std::int32_t> cells(terrains.size(), -1);
    for (auto _ : state) {
        const TerrainField field = field_from_cell_terrains(terrains, rows, cols);
        const Resolved resolved = resolve_cells(rule, field, {cells.data(), rows, cols, cols, 1, 0, 0}, &take);
        benchmark::DoNotOptimize(resolved.changed);
    }
}

}  // namespace

BENCHMARK(BM_AutotilePageCorner16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutotilePageBlob47)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutotilePageFromTerrains)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
