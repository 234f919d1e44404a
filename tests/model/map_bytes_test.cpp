// The map set written to and read from bytes in memory: the same bytes as the
// files a save writes, and the loader's rules without any file.
#include "model/map_set.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Owns three heap grids and lends them as the plain pointer arrays that the map set functions
// take. The order of the members matters: layers is initialised first, and all copies its
// pointers.
struct Grids {
    std::unique_ptr<LayerGrid> layers[3] = {std::make_unique<LayerGrid>(), std::make_unique<LayerGrid>(),
                                            std::make_unique<LayerGrid>()};
    LayerGrid* all[3] = {layers[0].get(), layers[1].get(), layers[2].get()};
    const LayerGrid* const* read_only() const { return all; }
};

}  // namespace

TEST(MapSetBytes, WritesTheFormatAndLeavesOutLayersWithoutTiles) {
    Grids grids;
    // Pages count from 1, rows and columns from 0. Untouched cells come out as -1 in the expected
    // text.
    set_cell(*grids.all[0], cell_index(1, 0, 0), 7);
    set_cell(*grids.all[0], cell_index(1, 1, 1), 1000);
    set_cell(*grids.all[2], cell_index(1, 0, 1), 3);
    const MapSetBytes set = map_set_bytes("tiles.png", {32, 32, 2, 2, 1}, grids.read_only());
    // Numbers are right-aligned to three characters and followed by a space; 1000 simply takes
    // four. The first file alone opens with the tile-set name and the sizes.
    EXPECT_EQ(set.files[0], "tiles.png\r\n32 32 2 2 1\r\n1\r\n  7  -1 \r\n -1 1000 \r\n");
    EXPECT_FALSE(set.present[1]) << "layer 2 holds no tile above 0";
    ASSERT_TRUE(set.present[2]);
    EXPECT_EQ(set.files[2], "1\r\n -1   3 \r\n -1  -1 \r\n");
}

TEST(MapSetBytes, ReadsBackWhatItWrote) {
    Grids grids;
    // The values filled in below run from -1 to 7, so empty cells, tile 0 and higher tiles all
    // make the round trip. Five columns against three rows would expose swapped sizes.
    const MapSize size{20, 40, 5, 3, 2};
    for (int layer = 0; layer < 3; ++layer)
        for (int p = 1; p <= size.pages; ++p)
            for (int r = 0; r < size.map_rows; ++r)
                for (int c = 0; c < size.map_cols; ++c)
                    set_cell(*grids.all[layer], cell_index(p, r, c), (7 * r + 13 * c + p + layer) % 9 - 1);
    // The space in the name checks that the whole first line is read, not just its first word.
    const MapSetBytes set = map_set_bytes("a b.pcx", size, grids.read_only());

    Grids loaded;
    MapSetReader reader;
    // The sizes passed in differ from the written ones, so the expected values can come only from
    // the bytes. The reader must be opened before its cells are read.
    open_map_set_bytes(reader, {1, 1, 1, 1, 0}, set);
    EXPECT_EQ(reader.tileset_name, "a b.pcx");
    EXPECT_EQ(reader.size.map_cols, 5);
    EXPECT_EQ(reader.size.pages, 2);
    read_map_set_cells(reader, loaded.all);
    // Counting mismatches gives one failure with a total instead of up to 90 separate ones.
    int wrong = 0;
    for (int layer = 0; layer < 3; ++layer)
        for (int p = 1; p <= size.pages; ++p)
            for (int r = 0; r < size.map_rows; ++r)
                for (int c = 0; c < size.map_cols; ++c)
                    wrong += get_cell(*loaded.all[layer], cell_index(p, r, c)) !=
                             get_cell(*grids.all[layer], cell_index(p, r, c));
    EXPECT_EQ(wrong, 0);
}

TEST(MapSetBytes, ParsesByTheLoadersRules) {
    struct Case {
        const char* name;
        const char* map1;
        MapSize expected;
        std::int32_t first_cell;
    };
    // A size line that ends early changes just the fields it has: "40 40" leaves 15 x 10 cells and
    // 1 page from the sizes passed in. A first cell of -1 means that no cell was read, while 0
    // comes from the "x".
    const Case cases[] = {
        {"a full size line", "t.png\r\n20 30 2 1 1\r\n1\r\n  5  6 \r\n", {20, 30, 2, 1, 1}, 5},
        {"fields missing keep the current sizes", "t.png\n40 40\n", {40, 40, 15, 10, 1}, -1},
        {"not a number reads as 0 and stops", "t.png\n20 20 2 1 1\n1\nx 5\n", {20, 20, 2, 1, 1}, 0},
        {"no line end at all", "only a name", {60, 60, 15, 10, 1}, -1},
    };
    for (const Case& c : cases) {
        MapSetBytes set;
        set.files[0] = c.map1;
        Grids grids;
        MapSetReader reader;
        open_map_set_bytes(reader, {60, 60, 15, 10, 1}, set);
        read_map_set_cells(reader, grids.all);
        EXPECT_EQ(reader.size.tile_width, c.expected.tile_width) << c.name;
        EXPECT_EQ(reader.size.tile_height, c.expected.tile_height) << c.name;
        EXPECT_EQ(reader.size.map_cols, c.expected.map_cols) << c.name;
        EXPECT_EQ(reader.size.map_rows, c.expected.map_rows) << c.name;
        EXPECT_EQ(reader.size.pages, c.expected.pages) << c.name;
        EXPECT_EQ(get_cell(*grids.all[0], cell_index(1, 0, 0)), c.first_cell) << c.name;
    }
}
