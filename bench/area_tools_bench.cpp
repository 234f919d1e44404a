// Speed of the area tools on one layer grid, no display: a flood fill of a whole
// page (finding the region and writing it), of a whole tall map, and of one
// corridor winding through every row; a rectangle over the whole page. Each
// iteration writes the other of two values, so every fill has all its work to do.
#include "model/area_tools.h"

#include <benchmark/benchmark.h>

namespace {

LayerGrid& bench_grid() {
    static LayerGrid grid;
    return grid;
}

void flood_fill_whole_map(benchmark::State& state, const PageArea& area) {
    LayerGrid& grid = bench_grid();
    std::int32_t value = 3;
    std::int64_t cells = 0;
    for (auto _ : state) {
        const std::vector<CellRun> runs = flood_fill_runs(grid, area, area.rows / 2, area.cols / 2, value);
        fill_runs(grid, runs, value);
        for (const CellRun& run : runs) cells += run.count;
        value = 7 - value;
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
}

void BM_FloodFillWholePage(benchmark::State& state) { flood_fill_whole_map(state, {1, 200, 1000}); }
void BM_FloodFillWholeTallMap(benchmark::State& state) { flood_fill_whole_map(state, {2, 1000, 200}); }

// The region only, on a page that stays as it is.
void BM_FloodRegionWholePage(benchmark::State& state) {
    const PageArea area{3, 200, 1000};
    for (auto _ : state) benchmark::DoNotOptimize(flood_fill_runs(bench_grid(), area, 100, 500, 3));
}

// Every other row a wall with one gap, at alternate ends: 100,000 cells in one
// region of 100 long spans joined end to end.
void BM_FloodFillSerpentine(benchmark::State& state) {
    LayerGrid& grid = bench_grid();
    const PageArea area{4, 200, 1000};
    for (int r = 0; r < 200; ++r) {
        fill_cells(grid, cell_index(4, r, 0), 1000, r % 2 ? 1 : -1);
        if (r % 2) set_cell(grid, cell_index(4, r, r % 4 == 1 ? 999 : 0), -1);
    }
    std::int32_t value = 3;
    std::int64_t cells = 0;
    for (auto _ : state) {
        const std::vector<CellRun> runs = flood_fill_runs(grid, area, 0, 0, value);
        fill_runs(grid, runs, value);
        for (const CellRun& run : runs) cells += run.count;
        value = 7 - value;
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
}

// Every other column a wall down to the last row, which joins them: a comb of
// 500 teeth of 199 cells, about 100,000 spans of one cell each, the most spans
// a region of a page can have.
void BM_FloodFillComb(benchmark::State& state) {
    LayerGrid& grid = bench_grid();
    const PageArea area{5, 200, 1000};
    fill_cells(grid, cell_index(5, 0, 0), page_cells, -1);
    for (int r = 0; r < 199; ++r)
        for (int c = 1; c < 1000; c += 2) set_cell(grid, cell_index(5, r, c), 1);
    std::int32_t value = 3;
    std::int64_t cells = 0;
    for (auto _ : state) {
        const std::vector<CellRun> runs = flood_fill_runs(grid, area, 0, 0, value);
        fill_runs(grid, runs, value);
        for (const CellRun& run : runs) cells += run.count;
        value = 7 - value;
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
}

void BM_RectangleWholePage(benchmark::State& state) {
    LayerGrid& grid = bench_grid();
    const PageArea area{6, 200, 1000};
    std::int32_t value = 3;
    for (auto _ : state) {
        fill_runs(grid, rectangle_runs(area, 0, 0, 199, 999), value);
        value = 7 - value;
    }
}

}  // namespace

BENCHMARK(BM_FloodFillWholePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillWholeTallMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodRegionWholePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillSerpentine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillComb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RectangleWholePage)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
