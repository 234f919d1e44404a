// The map view's picture composed and shrunk on the CPU alone, as a step down
// of the view shows it: the largest map (three full layers of 200 x 1000 cells
// of 20-pixel tiles), the 800 x 450 view scrolled to the middle of the map, at
// 1/8, 1/4 and 1/2; the tiles' pixels opaque or clear (the second argument 0),
// or some of them half transparent, as drawn art often has (1). Needs no display.
// The CPU column is the whole process's (every processor the composing uses).
//   build/bench/map_picture_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include "picture/map_picture.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int tile = 20, set_cols = 10, set_rows = 6, cols = 1000, rows = 200;

PixelSource pattern_tileset(bool half_transparent) {
    PixelSource image;
    image.width = set_cols * tile;
    image.height = set_rows * tile;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back((x / 3 + y / 5) % 7 == 0 ? 0u
                                   : half_transparent && (x + y) % 11 == 0
                                       ? pack_rgba(60, 30, 10, 128)  // premultiplied
                                       : pack_rgba((x * 5) % 250, (y * 7) % 250, 40 + (x + 3 * y) % 200, 255));
    return image;
}

void BM_compose_view_part(benchmark::State& state) {
    const int shrink = static_cast<int>(state.range(0));
    const bool half_transparent = state.range(1) != 0;
    static const PixelSource images[2] = {pattern_tileset(false), pattern_tileset(true)};
    const PixelSource& image = images[half_transparent ? 1 : 0];
    static const std::vector<std::int32_t> cells = [] {
        std::mt19937 random(7);
        std::vector<std::int32_t> out(static_cast<std::size_t>(3) * rows * cols);
        for (std::int32_t& n : out) n = static_cast<std::int32_t>(random() % (set_cols * set_rows));
        return out;
    }();
    MapPictureSpec layout;
    layout.tile_width = layout.tile_height = tile;
    layout.map_cols = cols;
    layout.map_rows = rows;
    layout.cell = [](int layer, int row, int column) {
        return cells[(static_cast<std::size_t>(layer - 1) * rows + row) * cols + column];
    };
    layout.tileset = &image;
    layout.tiles_copy_or_nothing = copy_or_nothing_pixels(image.pixels);
    layout.view = true;
    layout.active_layer = 3;
    const int width = 800, height = 450;
    const int left = std::max(0, cols * tile / 2 - width * shrink / 2);
    const int top = std::max(0, rows * tile / 2 - height * shrink / 2);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (auto _ : state) {
        compose_map_view_part(layout, left, top, shrink, width, height, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_compose_view_part)
    ->ArgsProduct({{8, 4, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK_MAIN();
