// The map set on disk: byte-exact files, which layer files exist after a save,
// round trips on several shapes, the loading rules, and failed saves that
// leave the previous map set byte for byte.
#include "model/map_set.h"
#include "core/editor_state.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's own global layer grids, with layer 1 at index 0. They outlive a test, so cells set
// by one test are still there in the next, and a test that checks or saves cells has to fill the
// grids first.
LayerGrid* const grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
// The same grids in the same order, read-only, so a save reads exactly what cell() wrote.
const LayerGrid* const saved_grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};

// Sets each cell of each layer, far beyond the small maps used here. A test that fills with a
// value its files do not hold, such as 9 or 4444, can then tell a cell the loader skipped from one
// it wrote; -1 makes the grids empty.
void fill_grids(std::int32_t value) {
    for (LayerGrid* grid : grids) fill_cells(*grid, 0, grid_cells, value);
}

// Layers and pages count from 1, rows and columns from 0. The result is the grid's Ref returned by
// value, and assigning to it changes the grid, because cells are stored in another form than the
// plain number (see stored_cell).
LayerGrid::Ref cell(int layer, int page, int row, int column) {
    return (*grids[layer - 1])[cell_index(page, row, column)];
}

// The example map: 3 x 2 cells, one page, tiles in layers 1 and 2 only.
const MapSize example_size{60, 60, 3, 2, 1};
// Clearing first matters: it leaves layer 3 without tiles and two cells of layer 1 empty, which
// the expected text shows as -1. The 0 in the first cell is a tile, not an empty cell.
void make_example_map() {
    fill_grids(-1);
    cell(1, 1, 0, 0) = 0;
    cell(1, 1, 0, 1) = 12;
    cell(1, 1, 1, 0) = 105;
    cell(1, 1, 1, 2) = 7;
    cell(2, 1, 0, 1) = 3;
}
// Each field is padded to three characters and followed by a space, so every row ends in a space
// before its CR LF: 0 gives "  0 ", 105 gives "105 ". Only map1.txt has the name and size lines;
// map2.txt starts directly with the page number.
const std::string example_map1 = "???\r\n60 60 3 2 1\r\n1\r\n  0  12  -1 \r\n105  -1   7 \r\n";
const std::string example_map2 = "1\r\n -1   3  -1 \r\n -1  -1  -1 \r\n";

std::string without_cr(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Loads the map set of the working directory into the grids; the sizes start as `current`.
MapSize load_files(const MapSize& current = {1, 1, 1, 1, 0}) {
    // Opening has to come first: it fills reader.size from map1.txt, and those sizes decide which
    // cells the second call reads. Numbers missing from the size line keep the values of
    // `current`, whose default of 0 pages means no cells are read.
    MapSetReader reader;
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(open_map_set(reader, current));
    read_map_set_cells(reader, grids);
    return reader.size;
}

bool no_temporaries(const harness::WorkDir& dir) {
    for (const char* name : map_temporary_names)
        if (dir.exists(name)) return false;
    return true;
}

class MapSet : public testing::Test {
protected:
    // Built anew for each test, since the test framework makes a new fixture object every time.
    // The tests mix dir.write with bare relative names such as "map1.txt", so they rely on this
    // being the current directory.
    harness::WorkDir dir;
};

}  // namespace

TEST_F(MapSet, TheExampleMapIsWrittenToTheByte) {
    make_example_map();
    // Layer 3 of the example has no tile, so the save has to remove this file and not just leave
    // it unwritten.
    dir.write("map3.txt", "left from an earlier save");
    ASSERT_TRUE(save_map_set("???", example_size, saved_grids, false));
    EXPECT_EQ(dir.read("map1.txt"), example_map1);
    EXPECT_EQ(dir.read("map2.txt"), example_map2);
    EXPECT_FALSE(dir.exists("map3.txt"));
    EXPECT_TRUE(no_temporaries(dir));
}

TEST_F(MapSet, NoPagesGivesTwoLinesAndNoLayerFiles) {
    make_example_map();
    dir.write("map2.txt", "old");
    dir.write("map3.txt", "old");
    // The grids do hold a tile in layer 2 on page 1, but with 0 pages that page is outside the
    // saved region, so the old layer files go as well.
    ASSERT_TRUE(save_map_set("???", {60, 60, 3, 2, 0}, saved_grids, false));
    EXPECT_EQ(dir.read("map1.txt"), "???\r\n60 60 3 2 0\r\n");
    EXPECT_FALSE(dir.exists("map2.txt"));
    EXPECT_FALSE(dir.exists("map3.txt"));
}

TEST_F(MapSet, EveryFieldWidthAndANameWithSpaces) {
    fill_grids(-1);
    // Covers one to four digits and both signs. Values too wide for three characters lengthen the
    // row instead of being cut: 1000 gives "1000 ", and -12 gives " -12 " with a space kept in
    // front.
    const std::int32_t values[9] = {0, 9, 10, 99, 100, 999, 1000, -1, -12};
    for (int c = 0; c < 9; ++c) cell(1, 1, 0, c) = values[c];
    // The spaces and the %s in the name must reach the file as they are, so the name may be
    // neither split into words nor used as a format string.
    ASSERT_TRUE(save_map_set("my tiles 2 %s.png", {32, 16, 9, 1, 1}, saved_grids, false));
    EXPECT_EQ(dir.read("map1.txt"),
              "my tiles 2 %s.png\r\n32 16 9 1 1\r\n1\r\n  0   9  10  99 100 999 1000  -1  -12 \r\n");
}

TEST_F(MapSet, OnlyTilesAboveZeroInTheSavedRegionMakeALayerFile) {
    struct Case {
        const char* what;
        int layer, page, row, column, value;
        bool map2, map3;
    };
    const MapSize size{60, 60, 4, 3, 2};
    // Each case puts one value into otherwise empty grids. Page 3, row 3 and column 4 are the
    // first ones past a map of 2 pages, 3 rows and 4 columns. Tile 0 is a real tile, yet alone it
    // does not make a layer file.
    const std::vector<Case> table = {
        {"tile 0 alone", 2, 1, 0, 0, 0, false, false},
        {"tile 1 on the last page", 2, 2, 2, 3, 1, true, false},
        {"a page after N", 2, 3, 0, 0, 5, false, false},
        {"a row from map_rows on", 3, 1, 3, 0, 5, false, false},
        {"a column from map_cols on", 3, 1, 0, 4, 5, false, false},
        {"layer 3 without layer 2", 3, 1, 1, 1, 8, false, true},
    };
    for (const Case& c : table) {
        // Removes the tile of the case before, which could otherwise cause a layer file by itself.
        fill_grids(-1);
        cell(c.layer, c.page, c.row, c.column) = c.value;
        dir.write("map2.txt", "old");
        dir.write("map3.txt", "old");
        ASSERT_TRUE(save_map_set("???", size, saved_grids, false));
        EXPECT_EQ(dir.exists("map2.txt"), c.map2) << c.what;
        EXPECT_EQ(dir.exists("map3.txt"), c.map3) << c.what;
        // One tile is enough to write the whole layer: three rows for each of the two pages,
        // including page 2, which is empty throughout.
        if (c.map3) {
            const std::string empty_row = " -1  -1  -1  -1 \r\n";
            EXPECT_EQ(dir.read("map3.txt"), "1\r\n" + empty_row + " -1   8  -1  -1 \r\n" + empty_row + "2\r\n" +
                                                empty_row + empty_row + empty_row);
        }
    }
}

TEST_F(MapSet, SavingTwiceGivesTheSameFilesAndALaterSaveDropsAnOldMap3) {
    make_example_map();
    // Gives layer 3 a tile above 0, so that map3.txt exists and its removal can be tested further
    // down.
    cell(3, 1, 1, 1) = 4;
    ASSERT_TRUE(save_map_set("???", example_size, saved_grids, false));
    const std::string first[3] = {dir.read("map1.txt"), dir.read("map2.txt"), dir.read("map3.txt")};
    ASSERT_TRUE(save_map_set("???", example_size, saved_grids, false));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dir.read(map_file_names[i]), first[i]) << map_file_names[i];
    EXPECT_EQ(first[2], "1\r\n -1  -1  -1 \r\n -1   4  -1 \r\n");

    cell(3, 1, 1, 1) = -1;  // layer 3 cleared
    ASSERT_TRUE(save_map_set("???", example_size, saved_grids, false));
    EXPECT_FALSE(dir.exists("map3.txt"));
    EXPECT_EQ(dir.read("map1.txt"), example_map1);
}

TEST_F(MapSet, RoundTripsRestoreSizesAndEverySavedCell) {
    // Covers wide and tall maps, a single cell on 99 pages, and the largest layouts: a side may
    // reach 1000 only while the other stays within 200.
    const std::vector<MapSize> shapes = {
        {60, 60, 3, 2, 1},     {20, 24, 1000, 200, 3}, {32, 32, 150, 1000, 2},
        {40, 20, 200, 999, 1}, {25, 25, 1, 1, 99},     {32, 32, 1000, 200, 12},  // files of several write buffers each
    };
    // The fixed seed gives the same cells on every run, so a failure can be repeated. The range
    // holds empty cells, tile 0 and tiles of one to four digits.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-1, 1200);
    for (const MapSize& shape : shapes) {
        fill_grids(-1);
        for (int layer = 1; layer <= 3; ++layer)
            for (int p = 1; p <= shape.pages; ++p)
                for (int r = 0; r < shape.map_rows; ++r)
                    for (int c = 0; c < shape.map_cols; ++c) cell(layer, p, r, c) = value(random);
        cell(1, 1, 0, 0) = -7654321;
        // The largest int in the last cell of the region checks both the number's range and the
        // end of the file. It also guarantees layer 2 a tile above 0, so map2.txt is written for
        // every shape.
        cell(2, shape.pages, shape.map_rows - 1, shape.map_cols - 1) = 2147483647;
        // The cells of the map's region, page by page, row by row.
        auto for_each_region_cell = [&shape](auto&& visit) {
            for (int p = 1; p <= shape.pages; ++p)
                for (int r = 0; r < shape.map_rows; ++r)
                    for (int c = 0; c < shape.map_cols; ++c) visit(cell_index(p, r, c));
        };
        std::vector<std::int32_t> saved[3];
        for (int layer = 0; layer < 3; ++layer)
            for_each_region_cell([&](int i) { saved[layer].push_back(get_cell(*grids[layer], i)); });
        ASSERT_TRUE(save_map_set("tiles.png", shape, saved_grids, false));

        fill_grids(4444);
        MapSize loaded = load_files();
        EXPECT_EQ(loaded.tile_width, shape.tile_width);
        EXPECT_EQ(loaded.tile_height, shape.tile_height);
        EXPECT_EQ(loaded.map_cols, shape.map_cols);
        EXPECT_EQ(loaded.map_rows, shape.map_rows);
        EXPECT_EQ(loaded.pages, shape.pages);
        // Every region cell as saved; outside the region every cell still 4444, which no
        // saved cell holds: the cells that are not 4444 are the region's that are not.
        long wrong = 0, outside_touched = 0;
        const std::uint32_t untouched = stored_cell(4444);
        for (int layer = 0; layer < 3; ++layer) {
            // Walks saved[layer] in step with the visits. This works because the same lambda gave
            // the order in which the values were pushed.
            std::size_t k = 0;
            long region_changed = 0;
            for_each_region_cell([&](int i) {
                std::int32_t now = get_cell(*grids[layer], i);
                wrong += now != saved[layer][k++];
                region_changed += now != 4444;
            });
            const std::uint32_t* stored = grids[layer]->stored();
            // For the 3 x 2 map, 6 changed cells in the whole grid less 6 changed in the region
            // gives 0; one stray write would give 1. Comparing stored forms avoids converting each
            // cell of the grid.
            outside_touched +=
                std::count_if(stored, stored + grid_cells, [untouched](std::uint32_t v) { return v != untouched; }) -
                region_changed;
        }
        EXPECT_EQ(wrong, 0) << shape.map_cols << " x " << shape.map_rows << " x " << shape.pages;
        EXPECT_EQ(outside_touched, 0) << shape.map_cols << " x " << shape.map_rows << " x " << shape.pages;
    }
}

TEST_F(MapSet, LfOnlyFilesAndAnyFirstPageNumberLoadTheSame) {
    // The second pair starts with page numbers 7 and 9, which are read and ignored. In the third,
    // line ends count as mere spaces: after "60 60 3" come 2 rows, 1 page, the page number 1, and
    // then the cells from 0 on.
    const std::vector<std::pair<std::string, std::string>> table = {
        {without_cr(example_map1), without_cr(example_map2)},
        {"???\r\n60 60 3 2 1\r\n7\r\n  0  12  -1 \r\n105  -1   7 \r\n", "9\r\n -1   3  -1 \r\n -1  -1  -1 \r\n"},
        {"???\n60\t60 3\n2 1 1 0 12 -1 105 -1 7", "1 -1 3 -1 -1 -1 -1"},
    };
    make_example_map();
    std::vector<std::int32_t> expected[3];
    // Copied before the first load overwrites the grids. The copy starts at index 0, so cell_index
    // can be used on it directly.
    for (int layer = 0; layer < 3; ++layer)
        for (int i = 0; i < 2 * page_cells; ++i) expected[layer].push_back(get_cell(*grids[layer], i));
    for (const auto& [map1, map2] : table) {
        dir.write("map1.txt", map1);
        dir.write("map2.txt", map2);
        fill_grids(9);
        MapSize size = load_files();
        EXPECT_EQ(size.map_cols, 3);
        EXPECT_EQ(size.map_rows, 2);
        for (int layer = 0; layer < 2; ++layer)
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(cell(layer + 1, 1, r, c), expected[layer][cell_index(1, r, c)]) << map1;
        EXPECT_EQ(cell(3, 1, 0, 0), -1) << "no map3.txt: the layer's loaded region is emptied";
        EXPECT_EQ(cell(1, 1, 0, 3), 9) << "outside the map: untouched";
    }
}

TEST_F(MapSet, ANonNumberInMap3StopsOnlyMap3) {
    dir.write("map1.txt", "???\r\n60 60 3 2 1\r\n1\r\n  1   2   3 \r\n  4   5   6 \r\n");
    dir.write("map2.txt", "1\r\n 11  12  13 \r\n 14  15  16 \r\n");
    // 21 is read, the x sets its cell to 0 and ends the reading of this file, and the cells from
    // 23 on keep their 9. The last cells of layers 1 and 2 show that the other files are read to
    // their end.
    dir.write("map3.txt", "1\r\n 21   x  23 \r\n 24  25  26 \r\n");
    fill_grids(9);
    load_files();
    EXPECT_EQ(cell(1, 1, 1, 2), 6);
    EXPECT_EQ(cell(2, 1, 1, 2), 16);
    EXPECT_EQ(cell(3, 1, 0, 0), 21);
    EXPECT_EQ(cell(3, 1, 0, 1), 0);
    EXPECT_EQ(cell(3, 1, 0, 2), 9);
    EXPECT_EQ(cell(3, 1, 1, 2), 9);
}

TEST_F(MapSet, FilesEndingEarlyKeepTheRestOfTheirCells) {
    // The size line promises two pages, but the cells stop in row 1 of the first. The final 4
    // counts although nothing follows it; the next cell and page 2 keep 9.
    dir.write("map1.txt", "???\r\n60 60 3 2 2\r\n1\r\n  1   2   3 \r\n  4");
    dir.write("map2.txt", "1\r\n 11  12  13 \r\n 14  15  16 \r\n2\r\n 17");
    // Present but empty differs from absent: an absent layer file would set its region to -1.
    dir.write("map3.txt", "");
    fill_grids(9);
    MapSize size = load_files();
    EXPECT_EQ(size.pages, 2);
    EXPECT_EQ(cell(1, 1, 1, 0), 4);
    EXPECT_EQ(cell(1, 1, 1, 1), 9);
    EXPECT_EQ(cell(1, 2, 0, 0), 9);
    EXPECT_EQ(cell(2, 2, 0, 0), 17);
    EXPECT_EQ(cell(2, 2, 0, 1), 9);
    EXPECT_EQ(cell(3, 1, 0, 0), 9) << "an empty map3.txt is present: its cells keep their values";
}

TEST_F(MapSet, AnEmptyMap1ReadsAnEmptyNameAndKeepsTheSizes) {
    dir.write("map1.txt", "");
    fill_grids(9);
    // An empty file still opens, and since no size is read, the ones passed in here come back.
    MapSize size = load_files({60, 50, 15, 10, 3});
    EXPECT_EQ(size.tile_width, 60);
    EXPECT_EQ(size.tile_height, 50);
    EXPECT_EQ(size.pages, 3);
    EXPECT_EQ(cell(1, 1, 0, 0), 9);
}

TEST_F(MapSet, NoPagesReadsNoCells) {
    dir.write("map1.txt", "???\r\n60 60 3 2 0\r\n1\r\n  1   2   3 \r\n");
    fill_grids(9);
    EXPECT_EQ(load_files().pages, 0);
    // Layers 2 and 3 have no file, which normally empties their region, but with 0 pages that
    // region has no cells, so the 9s stay.
    for (int layer = 1; layer <= 3; ++layer) EXPECT_EQ(cell(layer, 1, 0, 0), 9);
}

TEST_F(MapSet, FivePagesAfterTenLeavePagesSixToTenAsTheyWere) {
    fill_grids(-1);
    for (int p = 1; p <= 10; ++p) cell(1, p, 0, 0) = cell(2, p, 0, 0) = p;
    ASSERT_TRUE(save_map_set("???", {60, 60, 2, 2, 10}, saved_grids, false));
    for (int p = 1; p <= 5; ++p) cell(1, p, 0, 0) = cell(2, p, 0, 0) = 100 + p;
    ASSERT_TRUE(save_map_set("???", {60, 60, 2, 2, 5}, saved_grids, false));
    fill_grids(9);
    // Marks each page's first cell, so that pages 1 to 5 must change to 101 to 105 while 6 to 10
    // keep 50.
    for (int p = 1; p <= 10; ++p) cell(1, p, 0, 0) = cell(2, p, 0, 0) = 50;
    EXPECT_EQ(load_files().pages, 5);
    EXPECT_EQ(cell(1, 5, 0, 0), 105);
    EXPECT_EQ(cell(2, 5, 0, 0), 105);
    EXPECT_EQ(cell(1, 6, 0, 0), 50);
    EXPECT_EQ(cell(2, 10, 0, 0), 50);
}

TEST_F(MapSet, MissingMap1CannotBeOpened) {
    MapSetReader reader;
    EXPECT_FALSE(open_map_set(reader, {}));
}

// map1.txt that is no regular file cannot be opened: never waited on (a FIFO)
// and never read as an empty map (a directory, a device).
TEST_F(MapSet, Map1ThatIsNoRegularFileCannotBeOpened) {
    for (const char* kind : {"directory", "fifo", "link to /dev/zero", "dangling link"}) {
        // Clears what the previous kind left, since creating the next one fails if the name
        // exists. A symbolic link is removed itself, not its target, so /dev/zero is not touched.
        std::filesystem::remove_all("map1.txt");
        std::string k = kind;
        if (k == "directory") std::filesystem::create_directory("map1.txt");
        if (k == "fifo") {
            // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the
            // test rather than fail it.
            ASSERT_EQ(::mkfifo("map1.txt", 0600), 0);
        }
        if (k == "link to /dev/zero") std::filesystem::create_symlink("/dev/zero", "map1.txt");
        if (k == "dangling link") std::filesystem::create_symlink("gone.txt", "map1.txt");
        MapSetReader reader;
        EXPECT_FALSE(open_map_set(reader, {})) << kind;
    }
}

// A layer file that is no regular file reads as an absent one: its region is emptied.
TEST_F(MapSet, ALayerFileThatIsAFifoReadsAsAbsent) {
    dir.write("map1.txt", "???\r\n60 60 2 1 1\r\n1\r\n  4   5 \r\n");
    ASSERT_EQ(::mkfifo("map2.txt", 0600), 0);
    fill_grids(9);
    load_files();
    EXPECT_EQ(cell(1, 1, 0, 1), 5);
    EXPECT_EQ(cell(2, 1, 0, 0), -1);
    EXPECT_EQ(cell(2, 1, 0, 1), -1);
}

// Line 1 holds a file name: up to 4096 bytes are a name, a longer line makes
// map1.txt no map file, and its reading stops soon after the limit.
TEST_F(MapSet, AFirstLineLongerThan4096BytesIsNoName) {
    struct Case {
        std::string line1;
        bool too_long;
    } const cases[] = {
        {std::string(4096, 'a'), false},  {std::string(4096, 'a') + "\r", false}, {std::string(4097, 'a'), true},
        {std::string(100000, 'a'), true}, {std::string(600000, 'a'), true},  // longer than the reader's buffer
    };
    for (const Case& c : cases) {
        // The second case has 4097 bytes before the LF but is still a name, because the CR of the
        // line end does not count.
        dir.write("map1.txt", c.line1 + "\n60 60 2 1 1\r\n1\r\n 4 5\r\n");
        MapSetReader reader;
        // Opening succeeds even when the line is too long; only the flag tells the two apart, so a
        // caller has to check it as well.
        ASSERT_TRUE(open_map_set(reader, {1, 1, 1, 1, 0}));
        EXPECT_EQ(reader.name_line_too_long, c.too_long) << c.line1.size();
        if (!c.too_long) {
            EXPECT_EQ(reader.size.tile_width, 60);
        }
        // No cells are read here, so the reader is closed before the next case rewrites map1.txt.
        close_map_set(reader);
    }
}

// A 2 GB map1.txt of zero bytes (made with truncate) is refused at once, not read into memory.
TEST_F(MapSet, AHugeMap1WithoutLineEndsIsRefusedWithoutReadingIt) {
    dir.write("map1.txt", "");
    ASSERT_EQ(::truncate("map1.txt", 2'000'000'000), 0);
    MapSetReader reader;
    ASSERT_TRUE(open_map_set(reader, {}));
    EXPECT_TRUE(reader.name_line_too_long);
    EXPECT_LT(reader.tileset_name.size(), 1u << 20);
    close_map_set(reader);
}

// A save that cannot be finished (a file larger than the system allows: the
// write fails part way, as on a full disk) keeps the old map set to the byte.
TEST_F(MapSet, AFailedWriteLeavesThePreviousMapSet) {
    make_example_map();
    // Makes the old set include map3.txt, so that all three files have contents to lose.
    cell(3, 1, 0, 0) = 2;
    ASSERT_TRUE(save_map_set("???", example_size, saved_grids, false));
    const std::string old[3] = {dir.read("map1.txt"), dir.read("map2.txt"), dir.read("map3.txt")};

    fill_grids(5);                             // a big map of all tiles; layer 3 would now be written too
    // 1000 x 200 x 12 cells of 4 bytes each make about 9.6 million bytes per layer file, just
    // above the largest limit below (9 << 20 = 9437184), so even that save fails near the end of a
    // file.
    const MapSize big{60, 60, 1000, 200, 12};  // map1.txt alone fills several write buffers
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // returns an error that the save can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // fails at the first write, within the first buffer, and with buffers already written
    for (rlim_t limit : {rlim_t{100}, rlim_t{1 << 20}, rlim_t{9 << 20}}) {
        // Only the soft limit is lowered. The hard limit is kept, so the old value can be set
        // again without special rights.
        rlimit small = before;
        small.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool saved = save_map_set("other.png", big, saved_grids, true);
        // Restored before the checks, so that the limit does not affect anything the test program
        // itself writes.
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_FALSE(saved) << "limit " << limit;
        // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of map text.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(dir.read(map_file_names[i]) == old[i]) << map_file_names[i] << " limit " << limit;
        EXPECT_TRUE(no_temporaries(dir));
    }
}

// A working directory where no file can be created.
TEST_F(MapSet, ADirectoryThatCannotBeWrittenLeavesThePreviousMapSet) {
    make_example_map();
    ASSERT_TRUE(save_map_set("???", example_size, saved_grids, false));
    const std::string old1 = dir.read("map1.txt"), old2 = dir.read("map2.txt");
    // Taking away write permission does not stop root; the immutable flag stops everyone.
    const std::string path = dir.path().string();
    const bool root = geteuid() == 0;
    bool locked = true;
    if (root)
        locked = std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
    else
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ASSERT_TRUE(locked) << "cannot make the directory read-only here";
    // This was the only tile of layer 2. If the save removed map2.txt before it noticed the
    // failure, the old set would be damaged.
    cell(2, 1, 0, 1) = -1;  // the save would delete map2.txt
    // The result is kept and checked later, because the directory must be writable again before
    // any check or the clean-up of the work directory.
    bool saved = save_map_set("???", example_size, saved_grids, false);
    if (root)
        std::system(("chattr -i '" + path + "'").c_str());
    else
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    EXPECT_FALSE(saved);
    EXPECT_EQ(dir.read("map1.txt"), old1);
    EXPECT_EQ(dir.read("map2.txt"), old2);
    EXPECT_TRUE(no_temporaries(dir));
}
