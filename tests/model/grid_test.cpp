// The layer grid on its own: every cell empty when made, cells kept apart,
// fills bounded to their range, memory taken only where cells are written and
// given back by a clear, and the row limits of tall and wide maps.
#include "model/grid.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Cells that do not read empty, over the whole grid.
int filled_cells(const LayerGrid& grid) {
    int filled = 0;
    for (int index = 0; index < grid_cells; ++index) filled += get_cell(grid, index) != -1;
    return filled;
}

// Pages of the grid's memory that the system holds for it: the Rss of its
// mapping in /proc/self/smaps (pages only read, which map the shared zero page,
// are not counted), or -1 when it cannot be found.
long resident_pages(const LayerGrid& grid) {
    std::ifstream smaps("/proc/self/smaps");
    const auto start = reinterpret_cast<std::uintptr_t>(grid.stored());
    std::string line;
    bool in_grid = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) == 2 && line.find(':') > line.find(' '))
            in_grid = from <= start && start < to;
        long kib = 0;
        if (in_grid && std::sscanf(line.c_str(), "Rss: %ld kB", &kib) == 1) return kib * 1024 / sysconf(_SC_PAGESIZE);
    }
    return -1;
}

constexpr long cells_per_page_of_memory = 4096 / sizeof(std::uint32_t);

}  // namespace

TEST(LayerGrid, ReadsEmptyEverywhereWhenMade) {
    LayerGrid grid;
    for (int index : {0, 1, page_cells - 1, page_cells, cell_index(57, 199, 999), grid_cells - 1})
        EXPECT_EQ(get_cell(grid, index), -1) << index;
}

TEST(LayerGrid, ReadsEmptyEverywhereBeforeAnyWriteAndAfterAClear) {
    LayerGrid grid;
    EXPECT_EQ(filled_cells(grid), 0) << "before any write";
    for (int index : {0, 4095, 4096, cell_index(50, 100, 500), grid_cells - 1}) set_cell(grid, index, INT_MIN);
    set_cell(grid, cell_index(7, 3, 3), INT_MAX);
    set_cell(grid, cell_index(7, 3, 4), 0);
    fill_cells(grid, cell_index(20, 0, 0), 3 * page_cells + 17, 123);
    fill_cells(grid, 1001, 999, -2);
    EXPECT_EQ(filled_cells(grid), 5 + 2 + 3 * page_cells + 17 + 999);
    fill_cells(grid, 0, grid_cells, -1);
    EXPECT_EQ(filled_cells(grid), 0) << "after a clear of the whole grid";
}

// Clears of every alignment: whole memory pages inside the range are handed
// back, its edges are emptied in place, and nothing outside it changes; the
// same over huge pages, which a clear of part of one must split.
TEST(LayerGrid, ClearsEmptyExactlyTheirRange) {
    struct Case {
        int first, count;
    };
    const int page = cells_per_page_of_memory;
    const Case cases[] = {
        {0, 1}, {page - 1, 2}, {page, page}, {page + 3, page - 6}, {1000, 5 * page}, {3, 3 * page_cells}, {0, 0},
    };
    const int region = 4 * page_cells;
    for (bool huge : {false, true})
        for (const Case& c : cases) {
            LayerGrid grid;
            if (huge) use_huge_pages(grid);
            fill_cells(grid, 0, region, 5);
            fill_cells(grid, c.first, c.count, -1);
            int wrong = 0;
            for (int index = 0; index < region + page; ++index) {
                bool cleared = index >= c.first && index < c.first + c.count;
                int expected = cleared || index >= region ? -1 : 5;
                wrong += get_cell(grid, index) != expected;
            }
            EXPECT_EQ(wrong, 0) << "clear of " << c.count << " cells from " << c.first
                                << (huge ? " over huge pages" : "");
        }
}

TEST(LayerGrid, TakesMemoryOnlyWhereWrittenAndAClearGivesItBack) {
    LayerGrid grid;
    EXPECT_EQ(resident_pages(grid), 0) << "a grid made";
    set_cell(grid, cell_index(3, 10, 10), 42);
    EXPECT_EQ(resident_pages(grid), 1) << "one cell written";
    const int first = cell_index(2, 0, 0);
    fill_cells(grid, first, page_cells, 9);
    const long page_span = (page_cells + cells_per_page_of_memory - 1) / cells_per_page_of_memory;
    EXPECT_GE(resident_pages(grid), 1 + page_span);
    EXPECT_LE(resident_pages(grid), 2 + page_span);
    fill_cells(grid, first + 10, page_cells - 20, -1);
    EXPECT_LE(resident_pages(grid), 3) << "a clear inside the page keeps only the pages of its edges";
    fill_cells(grid, first, 10, -1);
    fill_cells(grid, first + page_cells - 10, 10, -1);
    fill_cells(grid, cell_index(4, 0, 0), page_cells, -1);
    EXPECT_LE(resident_pages(grid), 3) << "emptying cells that read empty takes no memory";
    fill_cells(grid, 0, grid_cells, -1);
    EXPECT_EQ(resident_pages(grid), 0) << "a clear of the whole grid";
    EXPECT_EQ(get_cell(grid, cell_index(3, 10, 10)), -1);
}

TEST(LayerGrid, KeepsEveryValueOfTheIntRange) {
    LayerGrid grid;
    const std::int32_t values[] = {0, 1, 999, 1000, -1, -2, INT_MAX, INT_MIN};
    for (int k = 0; k < 8; ++k) set_cell(grid, cell_index(3, k, 7), values[k]);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(get_cell(grid, cell_index(3, k, 7)), values[k]);
    EXPECT_EQ(get_cell(grid, cell_index(3, 0, 6)), -1) << "a neighbour stays empty";
}

TEST(LayerGrid, FillTouchesOnlyItsRange) {
    LayerGrid grid;
    const int first = cell_index(2, 5, 10);
    fill_cells(grid, first, 20, 4);
    EXPECT_EQ(get_cell(grid, first - 1), -1);
    EXPECT_EQ(get_cell(grid, first), 4);
    EXPECT_EQ(get_cell(grid, first + 19), 4);
    EXPECT_EQ(get_cell(grid, first + 20), -1);
    fill_cells(grid, 0, grid_cells, -1);
    EXPECT_EQ(get_cell(grid, first), -1) << "a clear of the whole grid empties it again";
}

TEST(LayerGrid, SubscriptReadsAndAssignsLikeTheFunctions) {
    LayerGrid grid;
    grid[cell_index(1, 0, 0)] = 12;
    grid[cell_index(1, 0, 1)] = grid[cell_index(1, 0, 0)];
    EXPECT_EQ(get_cell(grid, cell_index(1, 0, 1)), 12);
    const LayerGrid& read_only = grid;
    EXPECT_EQ(read_only[cell_index(1, 0, 1)], 12);
}

TEST(GridGeometry, RowCellsOfEveryShape) {
    struct Case {
        int row, cols, cells;
    };
    const Case cases[] = {
        {0, 15, 15},     {199, 1000, 1000}, {199, 1200, 1000}, {200, 200, 200},
        {999, 150, 150}, {200, 1000, 200},  {1000, 10, 0},     {-1, 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(map_row_cells(c.row, c.cols), c.cells) << c.row << " " << c.cols;
}

TEST(GridGeometry, TallRowsUseSlotsOfTheirOwnInsideThePage) {
    // Rows 200..999 of a 200-column map land in columns 200..999 of the page's first rows.
    EXPECT_EQ(cell_index(1, 200, 0), cell_index(1, 0, 200));
    EXPECT_EQ(cell_index(1, 999, 199), cell_index(1, 199, 999));
    EXPECT_TRUE(cell_addressable(999, 199));
    EXPECT_FALSE(cell_addressable(200, 200));
    EXPECT_FALSE(cell_addressable(1000, 0));
    EXPECT_LT(cell_index(99, 999, 199), grid_cells);
}
