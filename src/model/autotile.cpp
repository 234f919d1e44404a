// The autotile rule; see autotile.h. Lookups are made once per set: tile ->
// terrains in a flat table, terrains -> matching tiles in a hash table, and
// the nearest tiles of a combination the set lacks kept once worked out.
#include "model/autotile.h"

#include <algorithm>
#include <limits>

// Turns terrains into tiles in two steps: a block of cells is read into a TerrainField, which
// holds each corner and side between neighbouring cells once, and resolve_cells then asks a
// TerrainRule for a tile that fits the places around each cell. The rule indexes its set when
// built; choose tries the exact combination first and falls back to the nearest tiles. Candidates
// that fit equally well are drawn by a hash of page, row and column, so a cell with the same
// surroundings gets the same tile again in whatever order cells are resolved. disagreeing_cells
// needs no field and compares the placed tiles directly.
std::uint64_t cell_position_hash(int page, int row, int column) {
    // splitmix64 of the position: every bit of it reaches every bit of the draw.
    std::uint64_t x = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(page)) << 42) ^
                      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 21) ^
                      static_cast<std::uint32_t>(column);
    // Rows and columns below 2097152 and pages below 4194304 occupy separate bits: page 1, row 2,
    // column 3 packs to 2^42 + 2^22 + 3. The mixing steps are one-to-one, so such positions never
    // share a hash.
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

TerrainRule::TerrainRule(const TerrainSet& set)
    : kind_(set.kind), terrain_count_(static_cast<int>(set.terrains.size())) {
    // Tiles are bounded as the terrain file bounds them, so the table stays within a few MB.
    std::int32_t top = -1;
    for (const TerrainTile& t : set.tiles)
        if (t.tile < max_terrain_tiles) top = std::max(top, t.tile);
    // Sized by the highest usable tile: tiles 3 and 7 give 8 entries, and a set without usable
    // tiles gives an empty table. -1 marks a tile the set does not describe.
    claim_.assign(static_cast<std::size_t>(top + 1), -1);
    for (const TerrainTile& t : set.tiles) {
        if (t.tile < 0 || t.tile >= max_terrain_tiles) continue;
        TerrainId masked{};
        // The terrain's probability is multiplied in once per counting place, so a tile of
        // probability 1 with a terrain of 0.5 at four such places weighs 0.0625.
        double weight = t.probability;
        for (int p = 0; p < 8; ++p) {
            if (!place_counts(kind_, p)) continue;
            const std::uint8_t terrain = t.terrains[static_cast<std::size_t>(p)];
            masked[static_cast<std::size_t>(p)] = terrain;
            // Terrains are numbered from 1, hence the - 1; 0 or a number past the list leaves the
            // weight alone.
            if (terrain >= 1 && terrain <= set.terrains.size()) weight *= set.terrains[terrain - 1u].probability;
        }
        // The index must be taken before the three parallel vectors grow. A tile listed twice
        // claims its last entry, but both entries stay candidates.
        claim_[static_cast<std::size_t>(t.tile)] = static_cast<std::int32_t>(terrains_.size());
        terrains_.push_back(t.terrains);
        tile_of_.push_back(t.tile);
        weight_.push_back(weight);
        Candidates& c = exact_[key(masked)];
        c.tiles.push_back(t.tile);
        // Running sums, as pick searches them: weights 1 and 3 are stored as 1 and 4.
        c.cumulative.push_back((c.cumulative.empty() ? 0.0 : c.cumulative.back()) + weight);
    }
}

// Packs one byte per place and leaves places the kind ignores at 0, so combinations that differ
// only there share a key.
std::uint64_t TerrainRule::key(const TerrainId& t) const {
    std::uint64_t k = 0;
    for (int p = 0; p < 8; ++p)
        if (place_counts(kind_, p)) k |= static_cast<std::uint64_t>(t[static_cast<std::size_t>(p)]) << (8 * p);
    return k;
}

// Scans every entry of the set and keeps all that tie for the fewest differing places. With 3, 2,
// 2 and 4 differences, the second entry discards the first, the third joins it and the fourth is
// skipped. An empty set gives no candidates, which pick answers with a default Choice.
TerrainRule::Candidates TerrainRule::nearest(const TerrainId& wanted) const {
    Candidates c;
    c.differing = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < terrains_.size(); ++i) {
        int differing = 0;
        for (int p = 0; p < 8; ++p)
            differing += place_counts(kind_, p) &&
                         terrains_[i][static_cast<std::size_t>(p)] != wanted[static_cast<std::size_t>(p)];
        if (differing > c.differing) continue;
        if (differing < c.differing) {
            c = {};
            c.differing = differing;
        }
        c.tiles.push_back(tile_of_[i]);
        c.cumulative.push_back((c.cumulative.empty() ? 0.0 : c.cumulative.back()) + weight_[i]);
    }
    return c;
}

TerrainRule::Choice TerrainRule::pick(const Candidates& c, std::uint64_t position, bool exact) {
    Choice choice;
    if (c.tiles.empty()) return choice;
    choice.exact = exact;
    choice.differing = exact ? 0 : c.differing;
    const double total = c.cumulative.back();
    if (c.tiles.size() == 1) {
        choice.tile = c.tiles[0];
    } else if (!(total > 0)) {
        // Every candidate has probability 0: each is as likely as the others.
        choice.tile = c.tiles[static_cast<std::size_t>(position % c.tiles.size())];
    } else {
        // The top 53 bits make a fraction from 0 up to but not including 1, scaled to the total.
        // With sums 1 and 4, a fraction of 0.5 draws 2.0 and takes the second tile; only draws
        // below 1 take the first, a quarter of them. upper_bound steps past equal sums, so a tile
        // of weight 0 is not drawn beside weighted ones.
        const double draw = static_cast<double>(position >> 11) * 0x1.0p-53 * total;
        const auto at = std::upper_bound(c.cumulative.begin(), c.cumulative.end(), draw) - c.cumulative.begin();
        choice.tile = c.tiles[std::min<std::size_t>(static_cast<std::size_t>(at), c.tiles.size() - 1)];
    }
    return choice;
}

// Although const, this adds to near_, so threads sharing a rule must take turns. The nearest tiles
// depend only on the counting places, all of which are in the key, so one kept entry serves every
// request with that key.
TerrainRule::Choice TerrainRule::choose(const TerrainId& wanted, std::uint64_t position) const {
    const std::uint64_t k = key(wanted);
    if (auto it = exact_.find(k); it != exact_.end()) return pick(it->second, position, true);
    auto it = near_.find(k);
    if (it == near_.end()) it = near_.emplace(k, nearest(wanted)).first;
    return pick(it->second, position, false);
}

// Counts through the combinations like an odometer, the last place turning fastest, with digits
// from 1 to the terrain count; 0, no terrain, is not tried. Two terrains on four places make 16
// combinations. The limit bounds the result, not the combinations tested, so a nearly complete set
// is still walked to the end.
std::vector<TerrainId> TerrainRule::missing_combinations(std::size_t limit) const {
    std::vector<TerrainId> missing;
    std::vector<int> places;
    for (int p = 0; p < 8; ++p)
        if (place_counts(kind_, p)) places.push_back(p);
    if (terrain_count_ < 1) return missing;
    std::vector<int> digit(places.size(), 1);
    while (true) {
        TerrainId t{};
        for (std::size_t i = 0; i < places.size(); ++i)
            t[static_cast<std::size_t>(places[i])] = static_cast<std::uint8_t>(digit[i]);
        if (!exact_.count(key(t))) {
            if (missing.size() == limit) break;
            missing.push_back(t);
        }
        // Digits at the top go back to 1 and the one before them steps up: with two terrains 1, 2,
        // 2 becomes 2, 1, 1. When all of them wrap, every combination has been seen.
        std::size_t i = places.size();
        while (i > 0 && digit[i - 1] == terrain_count_) digit[--i] = 1;
        if (i == 0) break;
        ++digit[i - 1];
    }
    return missing;
}

// Neighbours share their borders, so there is one more line of corners and sides than of cells: 2
// rows by 3 columns need 12 corners, 9 across and 8 down.
TerrainField::TerrainField(int rows, int cols)
    : rows_(rows),
      cols_(cols),
      corners_(static_cast<std::size_t>(rows + 1) * (cols + 1), 0),
      across_(static_cast<std::size_t>(rows + 1) * cols, 0),
      down_(static_cast<std::size_t>(rows) * (cols + 1), 0) {}

// Listed clockwise from the top; the order must match the place_ constants by which set_cell
// reads.
TerrainId TerrainField::cell(int r, int c) const {
    return {across(r, c),     corner(r, c + 1), down(r, c + 1), corner(r + 1, c + 1),
            across(r + 1, c), corner(r + 1, c), down(r, c),     corner(r, c)};
}

// Also changes what the neighbours see, since the places are shared; where two calls touch the
// same place, the later one stands.
void TerrainField::set_cell(int r, int c, const TerrainId& t) {
    set_across(r, c, t[place_top]);
    set_corner(r, c + 1, t[place_top_right]);
    set_down(r, c + 1, t[place_right]);
    set_corner(r + 1, c + 1, t[place_bottom_right]);
    set_across(r + 1, c, t[place_bottom]);
    set_corner(r + 1, c, t[place_bottom_left]);
    set_down(r, c, t[place_left]);
    set_corner(r, c, t[place_top_left]);
}

namespace {

// The terrain most of the votes give, ties to the later terrain; 0 without votes.
std::uint8_t majority(const std::uint8_t* votes, int count) {
    // A vote of 0 counts like any other: 0, 0, 3 gives 0, while the tie 0, 3 gives 3.
    std::uint8_t best = 0;
    int best_count = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t v = votes[i];
        int n = 0;
        for (int j = 0; j < count; ++j) n += votes[j] == v;
        if (n > best_count || (n == best_count && v > best)) {
            best = v;
            best_count = n;
        }
    }
    return best;
}

}  // namespace

// Each corner is voted on by up to four cells and each side by up to two. Cells outside the block
// or with tiles the rule does not claim have no vote, and a place without votes stays 0.
TerrainField field_from_tiles(const TerrainRule& rule, const CellBlock& block) {
    const int rows = block.rows, cols = block.cols;
    TerrainField field(rows, cols);
    std::vector<const TerrainId*> claims(static_cast<std::size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) claims[static_cast<std::size_t>(r) * cols + c] = rule.claims(block.at(r, c));
    auto claim = [&](int r, int c) -> const TerrainId* {
        if (r < 0 || c < 0 || r >= rows || c >= cols) return nullptr;
        return claims[static_cast<std::size_t>(r) * cols + c];
    };
    const bool corners = rule.kind() != TerrainKind::edge, edges = rule.kind() != TerrainKind::corner;
    std::uint8_t votes[4];
    if (corners)
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                int n = 0;
                // Corner (1, 1), for example, is the bottom right of cell (0, 0), the bottom left
                // of (0, 1), the top right of (1, 0) and the top left of (1, 1).
                if (const TerrainId* t = claim(r - 1, c - 1)) votes[n++] = (*t)[place_bottom_right];
                if (const TerrainId* t = claim(r - 1, c)) votes[n++] = (*t)[place_bottom_left];
                if (const TerrainId* t = claim(r, c - 1)) votes[n++] = (*t)[place_top_right];
                if (const TerrainId* t = claim(r, c)) votes[n++] = (*t)[place_top_left];
                if (n) field.set_corner(r, c, majority(votes, n));
            }
    if (edges) {
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int n = 0;
                // With only two voters, any disagreement is a tie, so the higher terrain takes the
                // side.
                if (const TerrainId* t = claim(r - 1, c)) votes[n++] = (*t)[place_bottom];
                if (const TerrainId* t = claim(r, c)) votes[n++] = (*t)[place_top];
                if (n) field.set_across(r, c, majority(votes, n));
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                int n = 0;
                if (const TerrainId* t = claim(r, c - 1)) votes[n++] = (*t)[place_right];
                if (const TerrainId* t = claim(r, c)) votes[n++] = (*t)[place_left];
                if (n) field.set_down(r, c, majority(votes, n));
            }
    }
    return field;
}

// Every place takes the highest terrain of the cells touching it, whatever the order of the cells.
// With 1 and 2 side by side, the shared side becomes 2, so the cell of 1 gets the transition.
// Corners and sides are both filled, as the rule's key later drops those that do not count.
TerrainField field_from_cell_terrains(const std::vector<std::uint8_t>& cell_terrains, int rows, int cols) {
    TerrainField field(rows, cols);
    auto raise = [](std::uint8_t have, std::uint8_t t) { return std::max(have, t); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::uint8_t t = cell_terrains[static_cast<std::size_t>(r) * cols + c];
            if (!t) continue;
            field.set_corner(r, c, raise(field.corner(r, c), t));
            field.set_corner(r, c + 1, raise(field.corner(r, c + 1), t));
            field.set_corner(r + 1, c, raise(field.corner(r + 1, c), t));
            field.set_corner(r + 1, c + 1, raise(field.corner(r + 1, c + 1), t));
            field.set_across(r, c, raise(field.across(r, c), t));
            field.set_across(r + 1, c, raise(field.across(r + 1, c), t));
            field.set_down(r, c, raise(field.down(r, c), t));
            field.set_down(r, c + 1, raise(field.down(r, c + 1), t));
        }
    return field;
}

// Without take, only cells whose tile the rule claims are replaced; with it, exactly the cells
// marked nonzero are considered, even empty ones. Tiles are written into the block in place, but
// the field is fixed beforehand, so earlier replacements do not influence later ones.
Resolved resolve_cells(const TerrainRule& rule, const TerrainField& field, const CellBlock& block,
                       const std::vector<std::uint8_t>* take) {
    Resolved result;
    for (int r = 0; r < block.rows; ++r)
        for (int c = 0; c < block.cols; ++c) {
            std::int32_t& cell = block.at(r, c);
            const bool taken =
                take ? (*take)[static_cast<std::size_t>(r) * block.cols + c] != 0 : rule.claims(cell) != nullptr;
            if (!taken) continue;
            // The hash takes the position on the page, not in the block, so a cell draws alike
            // through any block that covers it: row 2 of a block starting at row 10 counts as row
            // 12.
            const TerrainRule::Choice choice =
                rule.choose(field.cell(r, c), cell_position_hash(block.page, block.row + r, block.col + c));
            if (choice.tile < 0) continue;
            // Recorded even when the tile stays as it was, in block coordinates.
            if (!choice.exact) result.inexact.emplace_back(r, c);
            if (cell != choice.tile) {
                cell = choice.tile;
                ++result.changed;
            }
        }
    return result;
}

std::vector<std::pair<int, int>> disagreeing_cells(const TerrainRule& rule, const CellBlock& block) {
    const TerrainKind kind = rule.kind();
    // Pairs of (place of the cell, place of the neighbour) that are one place, per neighbour.
    struct Shared {
        int dr, dc;
        int pairs[3][2];
        int count;
    };
    // Only the neighbours to the right and below are listed, so each adjoining pair is compared
    // once. Diagonal neighbours share a single corner; count keeps the zero filler pairs from
    // being read.
    static constexpr Shared neighbours[] = {
        {0,
         1,
         {{place_top_right, place_top_left}, {place_right, place_left}, {place_bottom_right, place_bottom_left}},
         3},
        {1,
         0,
         {{place_bottom_left, place_top_left}, {place_bottom, place_top}, {place_bottom_right, place_top_right}},
         3},
        {1, 1, {{place_bottom_right, place_top_left}, {0, 0}, {0, 0}}, 1},
        {1, -1, {{place_bottom_left, place_top_right}, {0, 0}, {0, 0}}, 1},
    };
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(block.rows) * block.cols, 0);
    for (int r = 0; r < block.rows; ++r)
        for (int c = 0; c < block.cols; ++c) {
            const TerrainId* mine = rule.claims(block.at(r, c));
            if (!mine) continue;
            for (const Shared& n : neighbours) {
                const int r2 = r + n.dr, c2 = c + n.dc;
                if (r2 < 0 || c2 < 0 || r2 >= block.rows || c2 >= block.cols) continue;
                const TerrainId* theirs = rule.claims(block.at(r2, c2));
                if (!theirs) continue;
                for (int i = 0; i < n.count; ++i) {
                    const int a = n.pairs[i][0], b = n.pairs[i][1];
                    // Testing one place is enough, because corners are paired with corners and
                    // sides with sides.
                    if (!place_counts(kind, a)) continue;
                    if ((*mine)[static_cast<std::size_t>(a)] != (*theirs)[static_cast<std::size_t>(b)]) {
                        // Both cells are marked, as the comparison cannot tell which one is out of
                        // place. Marks also keep a cell with several disagreements from being
                        // listed twice, and give the result in row order.
                        marked[static_cast<std::size_t>(r) * block.cols + c] = 1;
                        marked[static_cast<std::size_t>(r2) * block.cols + c2] = 1;
                    }
                }
            }
        }
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < block.rows; ++r)
        for (int c = 0; c < block.cols; ++c)
            if (marked[static_cast<std::size_t>(r) * block.cols + c]) cells.emplace_back(r, c);
    return cells;
}
