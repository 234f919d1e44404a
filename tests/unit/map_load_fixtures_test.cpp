// Inputs kept from fuzzing the loader and hostile files made by hand, replayed
// as the three map files: none may write a cell outside the loaded region, and
// sizes the grids cannot hold must read no cell at all.
#include "../../fuzz/map_fuzz_input.h"
#include "core/editor_state.h"
#include "harness.h"
#include "model/map_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

LayerGrid* const grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
constexpr std::int32_t untouched = 4242;

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Loads one kept input; returns the sizes read and counts cells written outside the loaded region.
MapSize replay(const std::filesystem::path& path, long& written_outside) {
    for (LayerGrid* grid : grids) fill_cells(*grid, 0, grid_cells, untouched);
    std::vector<std::uint8_t> bytes = file_bytes(path);
    EXPECT_TRUE(write_fuzz_map_files(bytes.data(), bytes.size())) << path;
    MapSetReader reader;
    EXPECT_TRUE(open_map_set(reader, {60, 60, 15, 10, 1}));
    const MapSize size = reader.size;
    const bool holdable = map_size_holdable(size);
    read_map_set_cells(reader, grids);
    // The cells that are no longer `untouched`, less those of the loaded region.
    written_outside = 0;
    for (const LayerGrid* grid : grids) {
        const std::uint32_t* stored = grid->stored();
        written_outside +=
            std::count_if(stored, stored + grid_cells, [](std::uint32_t v) { return v != stored_cell(untouched); });
        if (holdable)
            for (int p = 1; p <= size.pages; ++p)
                for (int r = 0; r < size.map_rows; ++r)
                    for (int c = 0; c < size.map_cols; ++c)
                        written_outside -= get_cell(*grid, cell_index(p, r, c)) != untouched;
    }
    return size;
}

}  // namespace

TEST(MapLoadFixtures, NoKeptInputWritesOutsideTheLoadedRegion) {
    harness::WorkDir dir;
    int replayed = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(TARVILO_FIXTURES_DIR) / "map_load")) {
        long outside = -1;
        replay(entry.path(), outside);
        EXPECT_EQ(outside, 0) << entry.path().filename();
        ++replayed;
    }
    EXPECT_GE(replayed, 6);
}

TEST(MapLoadFixtures, HostileFilesReadAsTheRulesSay) {
    harness::WorkDir dir;
    const std::filesystem::path fixtures = std::filesystem::path(TARVILO_FIXTURES_DIR) / "map_load";
    long outside = 0;

    MapSize size = replay(fixtures / "sizes-past-the-grid.bin", outside);
    EXPECT_FALSE(map_size_holdable(size));
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], untouched) << "refused sizes read nothing";

    size = replay(fixtures / "numbers-past-int.bin", outside);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], INT_MAX) << "too big: the nearest int, then map1 stops";
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 1)], untouched);
    EXPECT_EQ(layer2_cells[cell_index(1, 0, 0)], INT_MIN);
    EXPECT_EQ(layer2_cells[cell_index(1, 1, 1)], 0);
    EXPECT_EQ(layer3_cells[cell_index(1, 0, 0)], 0) << "a sign alone is no number";
    EXPECT_EQ(layer3_cells[cell_index(1, 0, 1)], untouched);

    size = replay(fixtures / "tall-map-every-page.bin", outside);
    EXPECT_TRUE(map_size_holdable(size));
    EXPECT_EQ(size.map_rows, 1000);
    EXPECT_EQ(layer3_cells[cell_index(99, 999, 199)], -1) << "no map3.txt: the region is emptied, last cell included";

    size = replay(fixtures / "zero-tiles-and-divide.bin", outside);
    EXPECT_FALSE(map_size_holdable(size));
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], untouched);
}
