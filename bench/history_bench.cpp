// The undo history on the full grid (99 pages of 200 x 1000 cells in each of
// the three layers, cell (page, row, column) = (7 row + 13 column + page) mod 1000):
// clearing everything with and without recording it, undoing and redoing that
// step, and the bytes a paint stroke costs per changed cell.
#include "model/history.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int pages = 100;  // slot 0 unused
constexpr int rows = 200;
constexpr int cols = 1000;
constexpr int layer_cells = pages * rows * cols;

struct FullGrids {
    std::unique_ptr<std::int32_t[]> layer[3];
    FullGrids() {
        for (auto& grid : layer) grid = std::make_unique<std::int32_t[]>(layer_cells);
    }
    std::array<std::int32_t*, 3> pointers() { return {layer[0].get(), layer[1].get(), layer[2].get()}; }
    void fill_map() {
        for (auto& grid : layer) {
            std::fill(grid.get(), grid.get() + rows * cols, -1);
            for (int page = 1; page < pages; ++page)
                for (int row = 0; row < rows; ++row) {
                    std::int32_t* line = grid.get() + page * rows * cols + row * cols;
                    for (int col = 0; col < cols; ++col) line[col] = (7 * row + 13 * col + page) % 1000;
                }
        }
    }
};

FullGrids& grids() {
    static FullGrids g;
    return g;
}

void clear_all(FullGrids& g) {
    for (auto& grid : g.layer) std::fill(grid.get(), grid.get() + layer_cells, -1);
}

void record_clear_all(UndoHistory& history) {
    history.begin_step(StepKind::clear_all, {{5, 2}, 100});
    for (int layer = 1; layer <= 3; ++layer) history.fill_cells(layer, 0, layer_cells, -1);
    history.end_step({{1, 1}, 1});
}

// The clear itself, the baseline that recording adds to.
void BM_ClearAllLayers(benchmark::State& state) {
    FullGrids& g = grids();
    for (auto _ : state) {
        state.PauseTiming();
        g.fill_map();
        state.ResumeTiming();
        clear_all(g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearAllLayers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ClearAllLayersRecorded(benchmark::State& state) {
    FullGrids& g = grids();
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.fill_map();
        UndoHistory history(g.pointers(), layer_cells);
        state.ResumeTiming();
        record_clear_all(history);
        benchmark::ClobberMemory();
        state.PauseTiming();
        bytes = history.bytes();
        state.ResumeTiming();
    }
    state.counters["history_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ClearAllLayersRecorded)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_UndoClearAllLayers(benchmark::State& state) {
    FullGrids& g = grids();
    g.fill_map();
    UndoHistory history(g.pointers(), layer_cells);
    record_clear_all(history);
    for (auto _ : state) {
        history.undo();
        benchmark::ClobberMemory();
        state.PauseTiming();
        history.redo();
        state.ResumeTiming();
    }
    state.counters["history_bytes"] = static_cast<double>(history.bytes());
}
BENCHMARK(BM_UndoClearAllLayers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_RedoClearAllLayers(benchmark::State& state) {
    FullGrids& g = grids();
    g.fill_map();
    UndoHistory history(g.pointers(), layer_cells);
    record_clear_all(history);
    for (auto _ : state) {
        state.PauseTiming();
        history.undo();
        state.ResumeTiming();
        history.redo();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RedoClearAllLayers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A stroke crossing the map diagonally and back, one cell per frame, over the
// varied map: the history's bytes for it over the cells it changed.
void BM_PaintStroke(benchmark::State& state) {
    FullGrids& g = grids();
    g.fill_map();
    const int length = static_cast<int>(state.range(0));
    double per_cell = 0;
    for (auto _ : state) {
        UndoHistory history(g.pointers(), layer_cells);
        history.begin_step(StepKind::paint, {{3, 1}, 100});
        for (int k = 0; k < length; ++k) {
            int row = (k * 7) % rows, col = (k * 3) % cols;
            history.set_cell(1, 3 * rows * cols + row * cols + col, 1001);
        }
        history.end_step({{3, 1}, 100});
        state.PauseTiming();
        per_cell = static_cast<double>(history.bytes()) / static_cast<double>(history.step(0).cells());
        history.undo();
        state.ResumeTiming();
    }
    state.counters["bytes_per_cell"] = per_cell;
}
BENCHMARK(BM_PaintStroke)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
