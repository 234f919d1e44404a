// Speed of the area tools on one layer grid, no display: a flood fill of a whole
// page (finding the region and writing it), of a whole tall map, of one
// corridor winding through every row and of a comb of one-cell spans; a
// rectangle over the whole page; and the whole-page fill and rectangle written
// as the editor writes them, as one step of the undo history. Each iteration
// writes a value other than the one there, so every use has all its work to do.
#include "model/area_tools.h"
#include "model/brush.h"
#include "model/history.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

LayerGrid& bench_grid() {
    static LayerGrid grid;
    return grid;
}

// 3, or 4 where the cell holds 3.
std::int32_t other_value(const LayerGrid& grid, int index) { return get_cell(grid, index) == 3 ? 4 : 3; }

// Fills from (row, column) as the editor does, into runs kept between fills.
void flood_fill(benchmark::State& state, const PageArea& area, int row, int column) {
    LayerGrid& grid = bench_grid();
    std::vector<CellRun> runs;
    std::int64_t cells = 0;
    for (auto _ : state) {
        const std::int32_t value = other_value(grid, cell_index(area.page, row, column));
        flood_fill_runs(grid, area, row, column, value, runs);
        fill_runs(grid, runs, value);
        for (const CellRun& run : runs) cells += run.count;
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
}

void BM_FloodFillWholePage(benchmark::State& state) { flood_fill(state, {1, 200, 1000}, 100, 500); }
void BM_FloodFillWholeTallMap(benchmark::State& state) { flood_fill(state, {2, 1000, 200}, 500, 100); }

// The region only, on a page that stays as it is.
void BM_FloodRegionWholePage(benchmark::State& state) {
    const PageArea area{3, 200, 1000};
    std::vector<CellRun> runs;
    for (auto _ : state) {
        flood_fill_runs(bench_grid(), area, 100, 500, 3, runs);
        benchmark::DoNotOptimize(runs.data());
    }
}

// Every other row a wall with one gap, at alternate ends: 100,000 cells in one
// region of 100 long spans joined end to end.
void BM_FloodFillSerpentine(benchmark::State& state) {
    LayerGrid& grid = bench_grid();
    for (int r = 0; r < 200; ++r) {
        fill_cells(grid, cell_index(4, r, 0), 1000, r % 2 ? 1 : -1);
        if (r % 2) set_cell(grid, cell_index(4, r, r % 4 == 1 ? 999 : 0), -1);
    }
    flood_fill(state, {4, 200, 1000}, 0, 0);
}

// Every other column a wall down to the last row, which joins them: a comb of
// 500 teeth of 199 cells, about 100,000 spans of one cell each, the most spans
// a region of a page can have.
void BM_FloodFillComb(benchmark::State& state) {
    LayerGrid& grid = bench_grid();
    fill_cells(grid, cell_index(5, 0, 0), page_cells, -1);
    for (int r = 0; r < 199; ++r)
        for (int c = 1; c < 1000; c += 2) set_cell(grid, cell_index(5, r, c), 1);
    flood_fill(state, {5, 200, 1000}, 0, 0);
}

void BM_RectangleWholePage(benchmark::State& state) {
    LayerGrid& grid = bench_grid();
    const PageArea area{6, 200, 1000};
    for (auto _ : state) fill_runs(grid, rectangle_runs(area, 0, 0, 199, 999), other_value(grid, cell_index(6, 0, 0)));
}

// A block of width x height tiles numbered from `first`.
Brush numbered_block(int width, int height, std::int32_t first) {
    Brush block{width, height, {}};
    for (int i = 0; i < width * height; ++i) block.cells.push_back(first + i);
    return block;
}

// A 16 x 16 Shift rectangle as the editor makes one (the cells it would change
// counted, then written), against a stamp of a 16 x 16 block on the same cells.
void BM_Rectangle16(benchmark::State& state) {
    LayerGrid& grid = bench_grid();
    const PageArea area{7, 200, 1000};
    for (auto _ : state) {
        const std::int32_t value = other_value(grid, cell_index(7, 50, 50));
        const std::vector<CellRun> runs = rectangle_runs(area, 50, 50, 65, 65);
        if (cells_differing(grid, runs, value) > 0) fill_runs(grid, runs, value);
    }
}

void BM_Stamp16(benchmark::State& state) {
    LayerGrid& grid = bench_grid();
    const PageArea area{8, 200, 1000};
    // Stored once, as the editor does when the brush changes.
    const StoredBrush blocks[2] = {stored_brush(numbered_block(16, 16, 0)), stored_brush(numbered_block(16, 16, 1000))};
    int turn = 0;
    for (auto _ : state) {
        const StoredBrush& block = blocks[turn ^= 1];
        benchmark::DoNotOptimize(
            paint_pattern(grid, area, rectangle_runs(area, 50, 50, 65, 65), block, 50, 50, [](const CellRun&) {}));
    }
}

// A Ctrl-click fill of a whole page (200,000 cells) with a 3 x 3 block, to set
// beside BM_FloodFillWholePage. A pattern leaves the page no longer one region,
// so the region is found on a page that stays empty and the pattern, two
// blocks in turn, written into the same page of a second grid.
void BM_PatternFillWholePage3x3(benchmark::State& state) {
    static LayerGrid target;
    const PageArea area{9, 200, 1000};
    const StoredBrush blocks[2] = {stored_brush(numbered_block(3, 3, 0)), stored_brush(numbered_block(3, 3, 100))};
    std::vector<CellRun> runs;
    int turn = 0;
    std::int64_t cells = 0;
    for (auto _ : state) {
        flood_fill_runs(bench_grid(), area, 100, 500, 0, runs);
        cells += paint_pattern(target, area, runs, blocks[turn ^= 1], 100, 500, [](const CellRun&) {});
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
}

// The editor's grids for the recorded uses, with its history over them: layer 1
// is written, layers 2 and 3 stay empty. As in the editor, the history works on
// the cells as stored and fills ranges through the grid.
struct RecordedGrids {
    LayerGrid layers[3];
    UndoHistory history{std::array<LayerGrid*, 3>{&layers[0], &layers[1], &layers[2]}};
};

RecordedGrids& recorded() {
    static std::unique_ptr<RecordedGrids> grids = std::make_unique<RecordedGrids>();
    return *grids;
}

// One use as the editor makes it: a step of the history around the runs' writes.
void write_recorded(UndoHistory& history, StepKind kind, const std::vector<CellRun>& runs, std::int32_t value) {
    history.begin_step(kind, {{1, 1}, 2});
    const auto stored = static_cast<std::int32_t>(stored_cell(value));
    for (const CellRun& run : runs) history.fill_cells(1, run.first, run.count, stored);
    history.end_step({{1, 1}, 2});
}

void BM_FloodFillWholePageRecorded(benchmark::State& state) {
    RecordedGrids& grids = recorded();
    const PageArea area{1, 200, 1000};
    std::vector<CellRun> runs;
    for (auto _ : state) {
        const std::int32_t value = other_value(grids.layers[0], cell_index(1, 100, 500));
        flood_fill_runs(grids.layers[0], area, 100, 500, value, runs);
        write_recorded(grids.history, StepKind::flood_fill, runs, value);
    }
    state.counters["history_MB"] = static_cast<double>(grids.history.bytes()) / (1 << 20);
}

void BM_RectangleWholePageRecorded(benchmark::State& state) {
    RecordedGrids& grids = recorded();
    const PageArea area{2, 200, 1000};
    for (auto _ : state)
        write_recorded(grids.history, StepKind::rectangle, rectangle_runs(area, 0, 0, 199, 999),
                       other_value(grids.layers[0], cell_index(2, 0, 0)));
    state.counters["history_MB"] = static_cast<double>(grids.history.bytes()) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_FloodFillWholePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillWholeTallMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodRegionWholePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillSerpentine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillComb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RectangleWholePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rectangle16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stamp16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PatternFillWholePage3x3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillWholePageRecorded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RectangleWholePageRecorded)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
