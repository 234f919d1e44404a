// The autotile rule: the tile of each terrain cell chosen from the terrains
// at its corners and edges. Terrains are not stored per cell: they are worked
// out from the tiles (a tile of a set claims the terrains of its places;
// empty cells and tiles of no set claim nothing and are never changed), or
// given (a brush, a CSV of terrains). A place shared by several cells holds
// one terrain in a TerrainField, so neighbours agree wherever the set has the
// tiles. The choice is a pure function of a cell's terrains and its position:
// the same in every run and in every order of painting. No display.
#pragma once

#include "model/terrain_set.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

// Where a cell lies (page, row, column of the map) as the rule's pick uses it.
std::uint64_t cell_position_hash(int page, int row, int column);

// A set made ready for the rule: which terrains a tile claims, which tiles hold given terrains.
class TerrainRule {
public:
    explicit TerrainRule(const TerrainSet& set);
    TerrainKind kind() const { return kind_; }
    int terrain_count() const { return terrain_count_; }

    // The terrains `tile` claims, or nullptr when it is not a tile of the set.
    const TerrainId* claims(std::int32_t tile) const {
        if (tile < 0 || static_cast<std::size_t>(tile) >= claim_.size() || claim_[static_cast<std::size_t>(tile)] < 0)
            return nullptr;
        return &terrains_[static_cast<std::size_t>(claim_[static_cast<std::size_t>(tile)])];
    }

    struct Choice {
        std::int32_t tile = -1;
        bool exact = false;  // false: no tile has these terrains, the nearest was taken
        int differing = 0;   // places in which it differs from the terrains asked for
    };
    // The tile for `wanted` (only the places the set's kind counts): among the
    // tiles that match, or else those that differ in the fewest places, one
    // picked by their probabilities with `position` as the draw.
    Choice choose(const TerrainId& wanted, std::uint64_t position) const;

    // The combinations of terrains no tile of the set has (each place that counts from 1 to the terrain count).
    std::vector<TerrainId> missing_combinations(std::size_t limit) const;

private:
    struct Candidates {
        std::vector<std::int32_t> tiles;
        std::vector<double> cumulative;  // running sum of the weights
        int differing = 0;
    };
    std::uint64_t key(const TerrainId& t) const;
    Candidates nearest(const TerrainId& wanted) const;
    static Choice pick(const Candidates& c, std::uint64_t position, bool exact);

    TerrainKind kind_;
    int terrain_count_ = 0;
    std::vector<std::int32_t> claim_;  // tile -> index into terrains_, -1 for none
    std::vector<TerrainId> terrains_;
    std::vector<std::int32_t> tile_of_;  // index -> tile
    std::vector<double> weight_;         // index -> weight
    std::unordered_map<std::uint64_t, Candidates> exact_;
    mutable std::unordered_map<std::uint64_t, Candidates> near_;  // nearest answers, kept as asked
};

// The terrains at the corners and edges of a block of cells. Corner (r, c) is
// the top-left corner of cell (r, c), for 0 <= r <= rows, 0 <= c <= cols; the
// edge across (r, c) runs along the top of cell (r, c) (r up to rows), the edge
// down (r, c) along its left (c up to cols). 0: no terrain.
class TerrainField {
public:
    TerrainField(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    std::uint8_t corner(int r, int c) const { return corners_[static_cast<std::size_t>(r) * (cols_ + 1) + c]; }
    std::uint8_t across(int r, int c) const { return across_[static_cast<std::size_t>(r) * cols_ + c]; }
    std::uint8_t down(int r, int c) const { return down_[static_cast<std::size_t>(r) * (cols_ + 1) + c]; }
    void set_corner(int r, int c, std::uint8_t t) { corners_[static_cast<std::size_t>(r) * (cols_ + 1) + c] = t; }
    void set_across(int r, int c, std::uint8_t t) { across_[static_cast<std::size_t>(r) * cols_ + c] = t; }
    void set_down(int r, int c, std::uint8_t t) { down_[static_cast<std::size_t>(r) * (cols_ + 1) + c] = t; }
    // The eight places of cell (r, c) in wangid order.
    TerrainId cell(int r, int c) const;
    // Sets the eight places of cell (r, c) (what a brush over the cell does).
    void set_cell(int r, int c, const TerrainId& t);
    void paint_cell(int r, int c, std::uint8_t terrain) {
        set_cell(r, c, TerrainId{terrain, terrain, terrain, terrain, terrain, terrain, terrain, terrain});
    }

private:
    int rows_, cols_;
    std::vector<std::uint8_t> corners_, across_, down_;
};

// A block of a layer's cells: tile numbers, -1 for empty, rows `stride` apart;
// (page, row, col) is where its first cell lies in the map, for the pick.
struct CellBlock {
    std::int32_t* cells = nullptr;
    int rows = 0, cols = 0;
    std::ptrdiff_t stride = 0;
    int page = 1, row = 0, col = 0;
    std::int32_t& at(int r, int c) const { return cells[r * stride + c]; }
};

// The terrains the block's cells claim: each place takes the terrain most of
// the claiming cells there give it, ties going to the later terrain; 0 where none claims one.
TerrainField field_from_tiles(const TerrainRule& rule, const CellBlock& block);

// The terrains of a block from one terrain per cell (0: none): each place
// takes the latest terrain of the cells meeting there.
TerrainField field_from_cell_terrains(const std::vector<std::uint8_t>& cell_terrains, int rows, int cols);

struct Resolved {
    long long changed = 0;                     // cells given another tile
    std::vector<std::pair<int, int>> inexact;  // (row, column) in the block of cells given the nearest tile
};
// Chooses the tile of each cell of `block` from `field` (same rows and
// columns): the cells the set claims, or, with `take`, those it marks (one
// byte per cell, row by row).
Resolved resolve_cells(const TerrainRule& rule, const TerrainField& field, const CellBlock& block,
                       const std::vector<std::uint8_t>* take = nullptr);

// The cells of the block that claim terrains of the set and disagree with a
// claiming neighbour (sides and diagonals) on a place they share, by (row, column).
std::vector<std::pair<int, int>> disagreeing_cells(const TerrainRule& rule, const CellBlock& block);
