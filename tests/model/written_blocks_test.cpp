// Which blocks of a grid were written since they were last emptied: every way
// of writing cells marks their blocks and no other, a clear of whole blocks
// forgets them, and clears go by the marks alone, so that a clear empties
// written cells whatever the system says of their memory (resident, or
// swapped out). The undo history marks what it writes back.
#include "model/grid.h"
#include "model/history.h"
#include "model/map_format.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int block = written_block_cells;
constexpr int last_block = written_blocks - 1;

std::vector<int> marked_blocks(const LayerGrid& grid) {
    std::vector<int> marked;
    for (int b = 0; b < written_blocks; ++b)
        if (grid.block_written(b)) marked.push_back(b);
    return marked;
}

// Reads the page blocks of `text` into page 1 of the grid, as Load does.
void read_map_text(LayerGrid& grid, const std::string& text, const MapSize& size) {
    NumberSource source;
    use_memory_source(source, text.data(), text.size());
    read_page_blocks(&source, grid, size);
}

// Cells that do not read `expected` from first to first + count - 1.
int cells_not(const LayerGrid& grid, int first, int count, std::int32_t expected) {
    int wrong = 0;
    for (int index = first; index < first + count; ++index) wrong += get_cell(grid, index) != expected;
    return wrong;
}

}  // namespace

TEST(WrittenBlocks, EveryWayOfWritingMarksExactlyItsBlocks) {
    const MapSize one_page{16, 16, 5, 3, 1};
    const struct Case {
        const char* what;
        std::function<void(LayerGrid&)> write;
        std::vector<int> marked;
    } cases[] = {
        {"nothing", [](LayerGrid&) {}, {}},
        {"set_cell", [](LayerGrid& g) { set_cell(g, 5 * block + 7, 3); }, {5}},
        {"set_cell of an empty cell", [](LayerGrid& g) { set_cell(g, 2 * block, -1); }, {2}},
        {"grid[index] =", [](LayerGrid& g) { g[3 * block - 1] = 8; }, {2}},
        {"fill with a tile", [](LayerGrid& g) { fill_cells(g, 2 * block + 1000, 2 * block, 4); }, {2, 3, 4}},
        {"fill to the grid's end", [](LayerGrid& g) { fill_cells(g, grid_cells - 3, 3, 0); }, {last_block}},
        {"clear of a grid never written", [](LayerGrid& g) { fill_cells(g, 0, grid_cells, -1); }, {}},
        {"clear of whole blocks",
         [](LayerGrid& g) {
             fill_cells(g, 0, 6 * block, 1);
             fill_cells(g, block, 3 * block, -1);
         },
         {0, 4, 5}},
        {"clear of parts of two blocks",
         [](LayerGrid& g) {
             fill_cells(g, 0, 2 * block, 1);
             fill_cells(g, 10, block, -1);
         },
         {0, 1}},
        {"clear of the last block, shorter than the others",
         [](LayerGrid& g) {
             fill_cells(g, grid_cells - 3, 3, 0);
             fill_cells(g, last_block * block, grid_cells - last_block * block, -1);
         },
         {}},
        {"clear of the whole grid",
         [](LayerGrid& g) {
             set_cell(g, 77, 1);
             fill_cells(g, 9000, 3 * block, 2);
             fill_cells(g, 0, grid_cells, -1);
         },
         {}},
        {"mark_cells_written", [](LayerGrid& g) { mark_cells_written(g, 10 * block - 1, 2); }, {9, 10}},
        {"map reader, one tile in the page",
         [&](LayerGrid& g) { read_map_text(g, "1\n-1 -1 -1 -1 -1\n-1 -1 -1 -1 -1\n-1 -1 -1 -1 7\n", one_page); },
         {cell_index(1, 2, 4) / block}},
        {"map reader, empty cells only",
         [&](LayerGrid& g) { read_map_text(g, "1\n-1 -1 -1 -1 -1\n-1 -1 -1 -1 -1\n-1 -1 -1 -1 -1\n", one_page); },
         {}},
    };
    for (const Case& c : cases) {
        LayerGrid grid;
        c.write(grid);
        EXPECT_EQ(marked_blocks(grid), c.marked) << c.what;
    }
}

// The old clear asked the system whether a memory page was resident and
// skipped the ones it called not resident, which it also says of a page that
// was swapped out: such a clear left the cells of swapped pages behind. The
// marks say where cells were written whatever the memory's state; the pages
// are asked to be paged out here (which swaps them where the system has swap).
TEST(WrittenBlocks, AClearEmptiesWrittenCellsWhateverTheMemoryState) {
    const struct {
        int first, count;
    } clears[] = {{3, 2}, {block - 1, 2}, {block, 5 * block}, {block + 5, 3 * block}, {0, 4 * page_cells}};
    const int region = 4 * page_cells;
    for (const auto& clear : clears) {
        LayerGrid grid;
        fill_cells(grid, 0, region, 5);
#ifdef MADV_PAGEOUT
        ::madvise(grid.stored(), region * sizeof(std::uint32_t), MADV_PAGEOUT);
#endif
        fill_cells(grid, clear.first, clear.count, -1);
        const std::string what = "clear of " + std::to_string(clear.count) + " from " + std::to_string(clear.first);
        EXPECT_EQ(cells_not(grid, clear.first, clear.count, -1), 0) << what;
        EXPECT_EQ(cells_not(grid, 0, clear.first, 5), 0) << what;
        EXPECT_EQ(cells_not(grid, clear.first + clear.count, region - clear.first - clear.count, 5), 0) << what;
        // The blocks wholly inside the clear are forgotten, those with cells left are not.
        const int first_whole = (clear.first + block - 1) / block, end_whole = (clear.first + clear.count) / block;
        for (int b = 0; b < region / block; ++b)
            EXPECT_EQ(grid.block_written(b), b < first_whole || b >= end_whole) << what << ", block " << b;
    }
}

// Undo writes cells back into blocks that the step's clear handed back: they
// must be marked again, or the next clear would pass over them.
TEST(WrittenBlocks, UndoMarksWhatItWritesBackSoThatTheNextClearEmptiesIt) {
    LayerGrid grids[3];
    UndoHistory history({&grids[0], &grids[1], &grids[2]});
    const int cell = cell_index(7, 20, 30);
    set_cell(grids[1], cell, 12);
    history.begin_step(StepKind::clear_all, {{1, 2}, 8});
    history.fill_cells(2, 0, grid_cells, static_cast<std::int32_t>(stored_cell(-1)));
    ASSERT_TRUE(history.end_step({{1, 2}, 8}));
    EXPECT_FALSE(cells_written(grids[1], 0, grid_cells)) << "the recorded clear gave every block back";
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(get_cell(grids[1], cell), 12);
    EXPECT_TRUE(grids[1].block_written(cell / block)) << "undo wrote the cell back";
    fill_cells(grids[1], cell_index(7, 0, 0), page_cells, -1);  // a clear of the page, not recorded
    EXPECT_EQ(get_cell(grids[1], cell), -1);
    // A cell set inside a step is marked as well.
    history.begin_step(StepKind::paint, {{7, 3}, 8});
    history.set_cell(3, cell + 1, static_cast<std::int32_t>(stored_cell(4)));
    ASSERT_TRUE(history.end_step({{7, 3}, 8}));
    EXPECT_EQ(marked_blocks(grids[2]), std::vector<int>{(cell + 1) / block});
}
