// Memory never written: fresh anonymous memory reads as never written, a
// written page and only it stops being so, memory given back is so again;
// and a recorded fill over grid pages that were never written leaves them
// uncommitted (on systems where reading fresh memory commits it, the fill
// would otherwise take memory for every cell it looks at); and a history
// with nothing to undo holds only the pages of its buffers that it has used.
#include "model/memory_pages.h"
#include "model/grid.h"
#include "model/history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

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

TEST(MemoryPages, WrittenPagesAndOnlyThemHoldData) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t bytes = 1100 * page;  // more than one read of the page map
    auto* block =
        static_cast<char*>(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    EXPECT_TRUE(memory_never_written(block, bytes));
    block[1050 * page + 7] = 1;
    const struct {
        std::size_t first, count;
        bool never_written;
    } ranges[] = {
        {0, bytes, false},                   // the whole block holds the written page
        {0, 1050 * page, true},              // everything before it
        {1051 * page, 49 * page, true},      // everything after it
        {1049 * page + page - 1, 2, false},  // two bytes that straddle into it
        {1050 * page + 100, 1, false},       // any byte of it
    };
    for (const auto& range : ranges)
        EXPECT_EQ(memory_never_written(block + range.first, range.count), range.never_written)
            << range.first << " + " << range.count;
    // Runs of pages in one state, from any byte.
    bool never_written = false;
    EXPECT_EQ(memory_run_bytes(block + 10, bytes - 10, never_written), 1050 * page - 10);
    EXPECT_TRUE(never_written);
    EXPECT_EQ(memory_run_bytes(block + 1050 * page + 8, bytes - 1050 * page - 8, never_written), page - 8);
    EXPECT_FALSE(never_written);
    EXPECT_EQ(memory_run_bytes(block + 1051 * page, 3, never_written), 3u);
    EXPECT_TRUE(never_written);
    ASSERT_EQ(::madvise(block + 1050 * page, page, MADV_DONTNEED), 0);
    EXPECT_TRUE(memory_never_written(block, bytes)) << "memory given back reads as zeros again";
    ::munmap(block, bytes);
}

TEST(MemoryPages, ARecordedClearOfUnusedPagesCommitsNoMemory) {
    LayerGrid grids[3];
    auto stored = [&](int layer) { return reinterpret_cast<std::int32_t*>(grids[layer].stored()); };
    UndoHistory history({stored(0), stored(1), stored(2)}, grid_cells);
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
    auto stored = [&](int layer) { return reinterpret_cast<std::int32_t*>(grids[layer].stored()); };
    const long before = resident_kib();
    // As at start-up: a Clear of maps that hold nothing changes nothing and is not kept.
    UndoHistory history({stored(0), stored(1), stored(2)}, grid_cells);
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
