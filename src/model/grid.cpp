// The layer grids' storage: one block of grid_cells 32-bit cells per layer,
// taken from the system as fresh pages that read as 0, the stored form of an
// empty cell. A grid costs memory only where it is written, and emptying whole
// pages gives them back.
#include "model/grid.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

constexpr std::size_t grid_bytes = sizeof(std::uint32_t) * grid_cells;

LayerGrid::LayerGrid() {
    void* block =
        ::mmap(nullptr, grid_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    // Small pages only: a huge page would commit 2 MB for the first cell written in it.
    ::madvise(block, grid_bytes, MADV_NOHUGEPAGE);
    cells_ = static_cast<std::uint32_t*>(block);
}

LayerGrid::~LayerGrid() { ::munmap(cells_, grid_bytes); }

LayerGrid::Ref::operator std::int32_t() const { return get_cell(grid_, index_); }

LayerGrid::Ref& LayerGrid::Ref::operator=(std::int32_t value) {
    set_cell(grid_, index_, value);
    return *this;
}

std::int32_t LayerGrid::operator[](int index) const { return get_cell(*this, index); }

void use_huge_pages(LayerGrid& grid) { ::madvise(grid.stored(), grid_bytes, MADV_HUGEPAGE); }

static std::uintptr_t memory_page() {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// Empties the cells of part of one page. A page the system does not hold is
// not read: it reads empty already, and on some systems reading it would
// commit it.
static void empty_cells_of_page(std::uint32_t* first, std::uint32_t* last) {
    if (first == last) return;
    const std::uintptr_t page_start = reinterpret_cast<std::uintptr_t>(first) / memory_page() * memory_page();
    unsigned char held = 1;
    if (::mincore(reinterpret_cast<void*>(page_start), 1, &held) == 0 && !(held & 1)) return;
    for (std::uint32_t* cell = first; cell != last; ++cell)
        if (*cell != 0) *cell = 0;
}

// Empties the cells from first up to last, where last is a page boundary or
// lies in the same page as first.
static void empty_within_pages(std::uint32_t* first, std::uint32_t* last) {
    while (first < last) {
        const std::uintptr_t next_page = (reinterpret_cast<std::uintptr_t>(first) / memory_page() + 1) * memory_page();
        std::uint32_t* stop = std::min(last, reinterpret_cast<std::uint32_t*>(next_page));
        empty_cells_of_page(first, stop);
        first = stop;
    }
}

// The whole pages inside the range are handed back (they read as 0 afterwards);
// the cells before the first and after the last of them are emptied in place.
// `last` may be the end of the mapping, whose last page is then whole too.
static void empty_range(std::uint32_t* first, std::uint32_t* last, bool to_mapping_end) {
    const std::uintptr_t page = memory_page();
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(last);
    const std::uintptr_t whole_begin = (begin + page - 1) / page * page;
    const std::uintptr_t whole_end = to_mapping_end ? (end + page - 1) / page * page : end / page * page;
    if (whole_begin >= whole_end) {
        empty_within_pages(first, last);
        return;
    }
    auto* pages_begin = reinterpret_cast<std::uint32_t*>(whole_begin);
    auto* pages_end = reinterpret_cast<std::uint32_t*>(whole_end);
    empty_within_pages(first, pages_begin);
    if (::madvise(pages_begin, whole_end - whole_begin, MADV_DONTNEED) != 0)
        std::fill(pages_begin, std::min(pages_end, last), 0u);
    if (pages_end < last) empty_within_pages(pages_end, last);
}

void fill_cells(LayerGrid& grid, int first, int count, std::int32_t value) {
    if (count <= 0) return;
    std::uint32_t* begin = grid.stored() + first;
    if (value == -1)
        empty_range(begin, begin + count, first + count == grid_cells);
    else
        std::fill(begin, begin + count, stored_cell(value));
}
