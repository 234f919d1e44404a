// The layer grids' storage: one block of grid_cells 32-bit cells per layer,
// taken from the system as fresh pages that read as 0, the stored form of an
// empty cell, and a bitmap of the blocks of cells written since they were last
// emptied. A grid costs memory only where it is written, and emptying whole
// blocks gives their pages back.
#include "model/grid.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

constexpr std::size_t grid_bytes = sizeof(std::uint32_t) * grid_cells;

namespace {

std::size_t memory_page() {
    static const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

constexpr int block_of(int index) { return index / written_block_cells; }
constexpr int block_start(int block) { return block * written_block_cells; }
constexpr int block_end(int block) { return std::min(grid_cells, (block + 1) * written_block_cells); }

}  // namespace

// The cells lie between two inaccessible pages: a read or write past either end
// faults at once instead of reaching other memory, and the cells stay a mapping
// of their own, never merged with a neighbouring one.
LayerGrid::LayerGrid() {
    const std::size_t guard = memory_page();
    void* block =
        ::mmap(nullptr, grid_bytes + 2 * guard, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    void* cells = static_cast<char*>(block) + guard;
    if (::mprotect(cells, grid_bytes, PROT_READ | PROT_WRITE) != 0) {
        ::munmap(block, grid_bytes + 2 * guard);
        throw std::bad_alloc();
    }
    // Small pages only: a huge page would commit 2 MB for the first cell written in it.
    ::madvise(cells, grid_bytes, MADV_NOHUGEPAGE);
    cells_ = static_cast<std::uint32_t*>(cells);
}

LayerGrid::~LayerGrid() {
    const std::size_t guard = memory_page();
    ::munmap(reinterpret_cast<char*>(cells_) - guard, grid_bytes + 2 * guard);
}

LayerGrid::Ref::operator std::int32_t() const { return get_cell(grid_, index_); }

LayerGrid::Ref& LayerGrid::Ref::operator=(std::int32_t value) {
    set_cell(grid_, index_, value);
    return *this;
}

std::int32_t LayerGrid::operator[](int index) const { return get_cell(*this, index); }

void use_huge_pages(LayerGrid& grid) { ::madvise(grid.stored(), grid_bytes, MADV_HUGEPAGE); }

void use_huge_pages(LayerGrid& grid, int first, int count) {
    if (count <= 0) return;
    const std::size_t page = memory_page();
    const auto begin = reinterpret_cast<std::uintptr_t>(grid.stored() + first) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(grid.stored() + std::min(grid_cells, first + count));
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void mark_cells_written(LayerGrid& grid, int first, int count) {
    if (count <= 0) return;
    for (int block = block_of(first); block <= block_of(first + count - 1); ++block) grid.mark_block_written(block);
}

bool cells_written(const LayerGrid& grid, int first, int count) {
    if (count <= 0) return false;
    bool written = false;
    return written_run_end(grid, first, first + count, written) < first + count || written;
}

int written_run_end(const LayerGrid& grid, int first, int end, bool& written) {
    int block = block_of(first);
    written = grid.block_written(block);
    const int last = block_of(end - 1);
    while (block < last && grid.block_written(block + 1) == written) ++block;
    return std::min(end, block_end(block));
}

namespace {

// Empties the cells from first to last in place, writing only those that are not empty.
void empty_in_place(std::uint32_t* first, std::uint32_t* last) {
    for (std::uint32_t* cell = first; cell != last; ++cell)
        if (*cell != 0) *cell = 0;
}

// Empties cells first .. last - 1, whole blocks all marked written, by handing
// their memory pages back; cells in pages only partly inside (on systems with
// pages larger than a block) are emptied in place.
void give_back(LayerGrid& grid, int first, int last) {
    std::uint32_t* cells = grid.stored();
    const std::size_t page = memory_page();
    const auto begin = reinterpret_cast<std::uintptr_t>(cells + first);
    const auto end = reinterpret_cast<std::uintptr_t>(cells + last);
    // The mapping ends on a page boundary: its last page is whole with the grid's last cell.
    const std::uintptr_t whole_begin = (begin + page - 1) / page * page;
    const std::uintptr_t whole_end = last == grid_cells ? (end + page - 1) / page * page : end / page * page;
    if (whole_begin >= whole_end) {
        empty_in_place(cells + first, cells + last);
        return;
    }
    auto* pages_begin = reinterpret_cast<std::uint32_t*>(whole_begin);
    auto* pages_end = std::min(reinterpret_cast<std::uint32_t*>(whole_end), cells + last);
    empty_in_place(cells + first, pages_begin);
    if (::madvise(pages_begin, whole_end - whole_begin, MADV_DONTNEED) != 0) std::fill(pages_begin, pages_end, 0u);
    empty_in_place(pages_end, cells + last);
}

void empty_cells(LayerGrid& grid, int first, int end) {
    std::uint32_t* cells = grid.stored();
    int run_begin = -1;  // the first cell of a run of whole marked blocks
    auto give_back_run = [&](int run_end) {
        if (run_begin >= 0) give_back(grid, run_begin, run_end);
        run_begin = -1;
    };
    for (int block = block_of(first); block <= block_of(end - 1); ++block) {
        const int from = std::max(first, block_start(block)), to = std::min(end, block_end(block));
        if (!grid.block_written(block)) {
            give_back_run(block_start(block));
            continue;
        }
        if (from == block_start(block) && to == block_end(block)) {
            if (run_begin < 0) run_begin = from;
            grid.forget_block(block);
            continue;
        }
        give_back_run(block_start(block));
        empty_in_place(cells + from, cells + to);
    }
    give_back_run(std::min(end, block_end(block_of(end - 1))));
}

}  // namespace

void fill_cells(LayerGrid& grid, int first, int count, std::int32_t value) {
    if (count <= 0) return;
    if (value == -1) {
        empty_cells(grid, first, first + count);
        return;
    }
    std::fill(grid.stored() + first, grid.stored() + first + count, stored_cell(value));
    mark_cells_written(grid, first, count);
}
