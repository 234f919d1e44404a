// Terrain painting; see terrain_paint.h.
#include "model/terrain_paint.h"

// Paints on a copy of the terrains that the block's tiles give, so the field before and the field
// after can be compared. A painted cell is chosen whether or not its terrain changed; a neighbour
// is chosen by that comparison. The chosen cells go to resolve_cells with the new field and the
// block, and its counts become the result.
TerrainPaint paint_terrain(const TerrainRule& rule, const CellBlock& block, const std::vector<std::uint8_t>& painted,
                           std::uint8_t terrain) {
    TerrainPaint result;
    const int rows = block.rows, cols = block.cols;
    const TerrainField before = field_from_tiles(rule, block);
    TerrainField field = before;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (painted[static_cast<std::size_t>(r) * cols + c]) field.paint_cell(r, c, terrain);
    // The painted cells, and the claiming cells of which a place that counts changed.
    std::vector<std::uint8_t> take(painted.size(), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            if (painted[i]) {
                take[i] = 1;
                continue;
            }
            // A neighbour whose tile the rule does not claim keeps it, even where the paint
            // changed a place they share.
            if (!rule.claims(block.at(r, c))) continue;
            const TerrainId was = before.cell(r, c), now = field.cell(r, c);
            // Places the set's kind does not count are skipped, so a difference there alone does
            // not choose a cell again.
            for (int p = 0; p < 8; ++p)
                if (place_counts(rule.kind(), p) &&
                    was[static_cast<std::size_t>(p)] != now[static_cast<std::size_t>(p)])
                    take[i] = 1;
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (take[static_cast<std::size_t>(r) * cols + c]) result.chosen.emplace_back(r, c);
    const Resolved resolved = resolve_cells(rule, field, block, &take);
    result.changed = resolved.changed;
    result.inexact = resolved.inexact;
    return result;
}
