// The layer grids' storage: one block of grid_cells 32-bit cells per layer,
// taken from the system as fresh pages, so a grid costs memory only where
// it is written.
#include "model/grid.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

constexpr std::size_t grid_bytes = sizeof(std::int32_t) * grid_cells;

LayerGrid::LayerGrid() {
    void* block = ::mmap(nullptr, grid_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    cells_ = static_cast<std::int32_t*>(block);
    std::fill(cells_, cells_ + grid_cells, -1);
}

LayerGrid::~LayerGrid() { ::munmap(cells_, grid_bytes); }

LayerGrid::Ref::operator std::int32_t() const { return get_cell(grid_, index_); }

LayerGrid::Ref& LayerGrid::Ref::operator=(std::int32_t value) {
    set_cell(grid_, index_, value);
    return *this;
}

std::int32_t LayerGrid::operator[](int index) const { return get_cell(*this, index); }

std::int32_t get_cell(const LayerGrid& grid, int index) { return grid.stored()[index]; }

void set_cell(LayerGrid& grid, int index, std::int32_t value) { grid.stored()[index] = value; }

void fill_cells(LayerGrid& grid, int first, int count, std::int32_t value) {
    std::fill(grid.stored() + first, grid.stored() + first + count, value);
}
