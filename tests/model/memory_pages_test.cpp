// Memory never written: a fresh grid has no block written, a written block
// and only it stops being so, a block emptied whole is so again; and a
// recorded fill over grid blocks that were never written leaves their memory
// uncommitted (on systems where reading fresh memory commits it, the fill
// would otherwise take memory for every cell it looks at); and a history
// with nothing to undo holds only the pages of its buffers that it has used.
#include "model/grid.h"
#include "model/history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

long resident_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr long sanitizer_records_kib = 512;
#else
constexpr long sanitizer_records_kib = 0;
#endif

}  // namespace

TEST(MemoryPages, WrittenBlocksAndOnlyThemHoldData) {
    constexpr int block = written_block_cells;
    LayerGrid grid;
    EXPECT_FALSE(cells_written(grid, 0, grid_cells));
    set_cell(grid, 1050 * block + 7, 1);
    const struct {
        int first, count;
        bool written;
    } ranges[] = {
        {0, grid_cells, true},                             // the whole grid holds the written block
        {0, 1050 * block, false},                          // everything before it
        {1051 * block, 49 * block, false},                 // blocks after it
        {1049 * block + block - 1, 2, true},               // two cells that straddle into it
        {1050 * block + 100, 1, true},                     // any cell of it
        {1051 * block, grid_cells - 1051 * block, false},  // everything after it, to the grid's end
    };
    for (const auto& range : ranges)
        EXPECT_EQ(cells_written(grid, range.first, range.count), range.written) << range.first << " + " << range.count;
    // Runs of blocks in one state, from any cell.
    bool written = true;
    EXPECT_EQ(written_run_end(grid, 10, 1100 * block, written), 1050 * block);
    EXPECT_FALSE(written);
    EXPECT_EQ(written_run_end(grid, 1050 * block + 8, 1100 * block, written), 1051 * block);
    EXPECT_TRUE(written);
    EXPECT_EQ(written_run_end(grid, 1051 * block, 1051 * block + 3, written), 1051 * block + 3);
    EXPECT_FALSE(written);
    fill_cells(grid, 1050 * block, block, -1);
    EXPECT_FALSE(cells_written(grid, 0, grid_cells)) << "a block emptied whole reads as never written again";
}

TEST(MemoryPages, ARecordedClearOfUnusedPagesCommitsNoMemory) {
    LayerGrid grids[3];
    UndoHistory history({&grids[0], &grids[1], &grids[2]});
    set_cell(grids[0], cell_index(1, 0, 0), 5);
    const long before = resident_kib();
    history.begin_step(StepKind::clear_all, {{1, 1}, 2});
    history.fill_cells(1, page_cells, (grid_pages - 1) * page_cells, 0);  // every page emptied (stored 0)
    ASSERT_TRUE(history.end_step({{1, 1}, 2}));
    const long grown = resident_kib() - before;
    EXPECT_EQ(get_cell(grids[0], cell_index(1, 0, 0)), -1);
    EXPECT_LT(grown, 8 * 1024) << "kB committed by clearing pages that were never written";
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(get_cell(grids[0], cell_index(1, 0, 0)), 5);
    EXPECT_EQ(get_cell(grids[0], cell_index(50, 3, 4)), -1);
}

TEST(MemoryPages, AHistoryWithNothingToUndoHoldsLittleMemory) {
    LayerGrid grids[3];
    const long before = resident_kib();
    // As at start-up: a Clear of maps that hold nothing changes nothing and is not kept.
    UndoHistory history({&grids[0], &grids[1], &grids[2]});
    for (int layer = 1; layer <= 3; ++layer) {
        history.begin_step(StepKind::clear_all, {{1, layer}, 1});
        history.fill_cells(layer, 0, grid_cells, 0);
        EXPECT_FALSE(history.end_step({{1, layer}, 1}));
    }
    const long grown = resident_kib() - before;
    EXPECT_FALSE(history.can_undo());
    // Its working buffers come to 1040 kB, more than the rest of it (its
    // compression contexts) takes: only the pages it has used may count. The
    // address sanitizer's own records of the blocks add about 500 kB.
    EXPECT_LT(grown, 1024 + sanitizer_records_kib) << "kB held by a history with nothing to undo";
}
