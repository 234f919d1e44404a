// The rectangle and flood-fill regions: the cells they cover on wide, small and
// tall maps, checked cell by cell against a plain fill over a 2-D copy of the
// map, and nothing written outside the map, the page or the region.
#include "model/area_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

// Grids are large (80 MB of address space each), so the tests share one and
// give each test its own page.
LayerGrid& shared_grid() {
    static LayerGrid grid;
    return grid;
}

// The map of a page as a plain 2-D array, row by row.
std::vector<std::vector<std::int32_t>> read_map(const LayerGrid& grid, const PageArea& area) {
    std::vector<std::vector<std::int32_t>> map(area.rows, std::vector<std::int32_t>(area.cols));
    for (int r = 0; r < area.rows; ++r)
        for (int c = 0; c < area.cols; ++c) map[r][c] = get_cell(grid, cell_index(area.page, r, c));
    return map;
}

// A breadth-first fill over the 2-D copy: the cells a flood fill must reach.
std::vector<std::vector<bool>> reference_region(const std::vector<std::vector<std::int32_t>>& map, int row,
                                                int column) {
    const int rows = static_cast<int>(map.size());
    const int cols = static_cast<int>(map[0].size());
    const std::int32_t start = map[row][column];
    auto same = [start](std::int32_t v) { return start < 0 ? v < 0 : v == start; };
    std::vector<std::vector<bool>> in(rows, std::vector<bool>(cols, false));
    std::deque<std::pair<int, int>> queue{{row, column}};
    in[row][column] = true;
    while (!queue.empty()) {
        auto [r, c] = queue.front();
        queue.pop_front();
        const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& step : steps) {
            const int nr = r + step[0], nc = c + step[1];
            if (nr < 0 || nr >= rows || nc < 0 || nc >= cols || in[nr][nc] || !same(map[nr][nc])) continue;
            in[nr][nc] = true;
            queue.push_back({nr, nc});
        }
    }
    return in;
}

// The page slot with the last cell of the page before and the first of the
// page after, as stored.
std::vector<std::uint32_t> page_slot(const LayerGrid& grid, int page) {
    return std::vector<std::uint32_t>(grid.stored() + page * page_cells - 1,
                                      grid.stored() + (page + 1) * page_cells + 1);
}

// Runs cover distinct cells, each run inside one map row of the area's page.
void expect_runs_in_map(const std::vector<CellRun>& runs, const PageArea& area) {
    std::vector<bool> seen(page_cells, false);
    for (const CellRun& run : runs) {
        ASSERT_GT(run.count, 0);
        ASSERT_GE(run.first, area.page * page_cells);
        ASSERT_LE(run.first + run.count, (area.page + 1) * page_cells);
        for (int i = run.first; i < run.first + run.count; ++i) {
            ASSERT_FALSE(seen[i - area.page * page_cells]) << "cell " << i << " in two runs";
            seen[i - area.page * page_cells] = true;
        }
    }
}

// Fills from (row, column) with `value` and checks every cell of the page slot:
// the region found by the reference holds `value`, every other cell is as
// before. A fill with a value of the clicked cell's kind changes nothing.
void check_flood_fill(const PageArea& area, int row, int column, std::int32_t value) {
    LayerGrid& grid = shared_grid();
    const auto map = read_map(grid, area);
    const std::int32_t start = map[row][column];
    const bool same_kind = start < 0 ? value < 0 : value == start;
    const auto region = same_kind ? std::vector<std::vector<bool>>(area.rows, std::vector<bool>(area.cols, false))
                                  : reference_region(map, row, column);
    const auto before = page_slot(grid, area.page);

    const std::vector<CellRun> runs = flood_fill_runs(grid, area, row, column, value);
    static std::vector<CellRun> kept;  // given again to every fill, as the editor does
    flood_fill_runs(grid, area, row, column, value, kept);
    EXPECT_EQ(kept, runs);
    expect_runs_in_map(runs, area);
    fill_runs(grid, runs, value);

    std::vector<std::uint32_t> expected = before;
    std::int64_t region_cells = 0;
    const int base = area.page * page_cells - 1;
    for (int r = 0; r < area.rows; ++r)
        for (int c = 0; c < area.cols; ++c)
            if (region[r][c]) {
                expected[cell_index(area.page, r, c) - base] = stored_cell(value);
                ++region_cells;
            }
    std::int64_t run_cells = 0;
    for (const CellRun& run : runs) run_cells += run.count;
    EXPECT_EQ(run_cells, region_cells);
    const auto after = page_slot(grid, area.page);
    for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(cell_value(after[i]), cell_value(expected[i]))
            << "stored cell " << base + static_cast<int>(i) << " of page " << area.page;
}

// Random blobs of a few values, empty cells of two kinds among them.
void scatter(const PageArea& area, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 99);
    LayerGrid& grid = shared_grid();
    for (int r = 0; r < area.rows; ++r)
        for (int c = 0; c < area.cols; ++c) {
            const int p = pick(random);
            set_cell(grid, cell_index(area.page, r, c), p < 45 ? -1 : p < 55 ? -3 : p < 85 ? 4 : 9);
        }
}

}  // namespace

TEST(Rectangle, SameCellsFromEveryCorner) {
    const PageArea area{2, 10, 15};
    const std::vector<CellRun> expected = {
        {cell_index(2, 3, 4), 6}, {cell_index(2, 4, 4), 6}, {cell_index(2, 5, 4), 6}};
    const int corners[4][4] = {{3, 4, 5, 9}, {5, 9, 3, 4}, {3, 9, 5, 4}, {5, 4, 3, 9}};
    for (const auto& k : corners) EXPECT_EQ(rectangle_runs(area, k[0], k[1], k[2], k[3]), expected) << k[0] << k[2];
}

TEST(Rectangle, CutToTheMap) {
    const PageArea area{3, 10, 15};
    struct Case {
        int row0, column0, row1, column1;
        int top, bottom, left, right;
    };
    const Case cases[] = {
        {8, 12, 40, 90, 8, 9, 12, 14},  // past the right and bottom edges
        {2, 3, -5, -7, 0, 2, 0, 3},     // past the top and left edges
        {0, 0, 9, 14, 0, 9, 0, 14},     // the whole map
        {4, 4, 4, 4, 4, 4, 4, 4},       // one cell
        {-9, 7, 30, 7, 0, 9, 7, 7},     // one column over the whole height
    };
    for (const Case& k : cases) {
        std::vector<CellRun> expected;
        for (int r = k.top; r <= k.bottom; ++r) expected.push_back({cell_index(3, r, k.left), k.right - k.left + 1});
        EXPECT_EQ(rectangle_runs(area, k.row0, k.column0, k.row1, k.column1), expected) << k.row0 << " " << k.column0;
    }
    EXPECT_TRUE(rectangle_runs(area, 10, 0, 12, 5).empty()) << "wholly below the map";
    EXPECT_TRUE(rectangle_runs(area, 0, 15, 3, 20).empty()) << "wholly right of the map";
}

TEST(Rectangle, TallMapRowsFromTwoHundredLiveInTheirOwnSlots) {
    const PageArea area{4, 900, 150};
    const std::vector<CellRun> runs = rectangle_runs(area, 198, 140, 950, 160);
    ASSERT_EQ(runs.size(), 702u);  // rows 198 to 899
    for (int r = 198; r < 900; ++r) EXPECT_EQ(runs[r - 198], (CellRun{cell_index(4, r, 140), 10})) << r;
}

TEST(Rectangle, FillWritesEveryCellAndNothingElse) {
    LayerGrid& grid = shared_grid();
    const PageArea area{5, 12, 20};
    const auto before = page_slot(grid, area.page);
    const auto runs = rectangle_runs(area, 11, 19, 9, 17);
    EXPECT_EQ(cells_differing(grid, runs, 6), 9);
    fill_runs(grid, runs, 6);
    EXPECT_EQ(cells_differing(grid, runs, 6), 0);
    const auto after = page_slot(grid, area.page);
    int changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_EQ(changed, 9);
    for (int r = 9; r <= 11; ++r)
        for (int c = 17; c <= 19; ++c) EXPECT_EQ(get_cell(grid, cell_index(5, r, c)), 6) << r << " " << c;
}

TEST(ClampToArea, AnyPointGoesToTheNearestCell) {
    const PageArea wide{1, 10, 15};
    const PageArea tall{1, 900, 150};
    struct Case {
        const PageArea* area;
        int row, column, clamped_row, clamped_column;
    };
    const Case cases[] = {
        {&wide, -3, -8, 0, 0}, {&wide, 4, 40, 4, 14},        {&wide, 25, 6, 9, 6},
        {&wide, 5, 5, 5, 5},   {&tall, 1200, 300, 899, 149}, {&tall, 450, -1, 450, 0},
    };
    for (const Case& k : cases) {
        int row = k.row, column = k.column;
        clamp_to_area(*k.area, row, column);
        EXPECT_EQ(row, k.clamped_row) << k.row << " " << k.column;
        EXPECT_EQ(column, k.clamped_column) << k.row << " " << k.column;
    }
}

TEST(FloodFill, EmptyPageFillsTheMapAndStopsAtItsEdge) {
    // The cells past the map's right and bottom edges are empty too: the fill
    // must not run into them.
    struct Case {
        PageArea area;
        int row, column;
    };
    const Case cases[] = {
        {{6, 10, 15}, 4, 7}, {{7, 200, 1000}, 199, 999}, {{8, 900, 150}, 850, 3}, {{9, 1000, 200}, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.area.page);
        check_flood_fill(k.area, k.row, k.column, 2);
        EXPECT_EQ(get_cell(shared_grid(), cell_index(k.area.page, k.area.rows - 1, k.area.cols - 1)), 2);
    }
    EXPECT_EQ(get_cell(shared_grid(), cell_index(6, 0, 15)), -1) << "right of the map";
    EXPECT_EQ(get_cell(shared_grid(), cell_index(6, 10, 0)), -1) << "below the map";
}

TEST(FloodFill, RandomMapsMatchAPlainFill) {
    struct Case {
        PageArea area;
        unsigned seed;
    };
    const Case cases[] = {
        {{10, 10, 15}, 1}, {{11, 200, 1000}, 2}, {{12, 900, 150}, 3}, {{13, 1000, 200}, 4}, {{14, 37, 1}, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.area.page);
        scatter(k.area, k.seed);
        std::mt19937 random(k.seed + 100);
        // Several fills in turn, on tiles and on empty cells, each from a
        // random cell: later fills start from what earlier ones left.
        const std::int32_t values[] = {7, -1, 4, 9, -1, 0};
        for (std::int32_t value : values) {
            const int row = std::uniform_int_distribution<int>(0, k.area.rows - 1)(random);
            const int column = std::uniform_int_distribution<int>(0, k.area.cols - 1)(random);
            check_flood_fill(k.area, row, column, value);
        }
    }
}

TEST(FloodFill, EveryValueBelowZeroIsOneEmptyKind) {
    LayerGrid& grid = shared_grid();
    const PageArea area{15, 1, 6};
    const std::int32_t row[6] = {-1, -7, -1, 3, -2, -1};
    for (int c = 0; c < 6; ++c) set_cell(grid, cell_index(15, 0, c), row[c]);
    fill_runs(grid, flood_fill_runs(grid, area, 0, 1, 5), 5);
    const std::int32_t expected[6] = {5, 5, 5, 3, -2, -1};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(get_cell(grid, cell_index(15, 0, c)), expected[c]) << c;
}

TEST(FloodFill, TallMapFollowsItsOwnRowsAcrossRowTwoHundred) {
    // A corridor down column 0 of a 150 x 900 map, walled by tile 1, from row
    // 0 to row 899: its rows from 200 on are stored beside rows 0..199, and the
    // fill must reach them through the map's rows, not through the storage.
    LayerGrid& grid = shared_grid();
    const PageArea area{16, 900, 150};
    for (int r = 0; r < 900; ++r) {
        fill_cells(grid, cell_index(16, r, 0), 150, 1);
        set_cell(grid, cell_index(16, r, 0), 8);
    }
    check_flood_fill(area, 899, 0, 3);
    for (int r : {0, 199, 200, 450, 899}) EXPECT_EQ(get_cell(grid, cell_index(16, r, 0)), 3) << r;
    EXPECT_EQ(get_cell(grid, cell_index(16, 200, 1)), 1) << "a wall cell of row 200";
    EXPECT_EQ(get_cell(grid, cell_index(16, 0, 150)), -1) << "the unused slot right of row 0";
}

TEST(FloodFill, SerpentineCorridorNeedsNoDeepStack) {
    // One corridor that winds through every row of a full page: 100,000 cells
    // in a single region, as deep as a region gets.
    LayerGrid& grid = shared_grid();
    const PageArea area{17, 200, 1000};
    for (int r = 0; r < 200; ++r) {
        fill_cells(grid, cell_index(17, r, 0), 1000, r % 2 ? 1 : -1);
        if (r % 2) set_cell(grid, cell_index(17, r, r % 4 == 1 ? 999 : 0), -1);
    }
    check_flood_fill(area, 0, 0, 5);
    EXPECT_EQ(get_cell(grid, cell_index(17, 198, 999)), 5) << "the corridor's far end";
}

TEST(FloodFill, NothingToDo) {
    LayerGrid& grid = shared_grid();
    const PageArea area{18, 10, 15};
    fill_cells(grid, cell_index(18, 2, 0), 15, 6);
    struct Case {
        int row, column;
        std::int32_t value;
    };
    const Case cases[] = {
        {2, 3, 6},   // the same tile
        {0, 0, -1},  // empty cells emptied
        {5, 5, -4},  // empty cells with another empty value
        {10, 3, 1},  // below the map
        {3, 15, 1},  // right of the map
        {-1, 0, 1},  // above
    };
    for (const Case& k : cases)
        EXPECT_TRUE(flood_fill_runs(grid, area, k.row, k.column, k.value).empty()) << k.row << " " << k.column;
    EXPECT_TRUE(flood_fill_runs(grid, PageArea{grid_pages, 10, 15}, 0, 0, 1).empty()) << "a page past the grid";
}
