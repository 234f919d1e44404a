// The terrain brush; see terrain_brush.h.
#include "core/terrain_brush.h"

#include "core/editor_state.h"
#include "core/map_history.h"
#include "core/map_render.h"
#include "model/autotile.h"
#include "model/terrain_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>

TerrainSets terrain_sets;
std::string terrain_file_problem;
bool palette_shows_terrains = false;
PickedTerrain picked_terrain;
int terrain_sets_version = 0;
std::vector<TerrainGap> terrain_gaps;

namespace {

std::string sets_read_for;
bool sets_read = false;
// The rule of each set, made when the sets are read.
std::vector<std::unique_ptr<TerrainRule>> rules;
// The palettes' own scrolls, kept while the other is shown.
int other_scroll_x = 0, other_scroll_y = 0;

struct Stroke {
    bool on = false;
    int button = 0, row = 0, column = 0;
};
Stroke stroke;

const TerrainRule* picked_rule() {
    if (picked_terrain.set < 0 || static_cast<std::size_t>(picked_terrain.set) >= rules.size()) return nullptr;
    return rules[static_cast<std::size_t>(picked_terrain.set)].get();
}

// The cells of rows r0..r1, columns c0..c1 of the current page's active layer, row by row.
std::vector<std::int32_t> copy_box(const LayerGrid& grid, int r0, int c0, int r1, int c1) {
    const int cols = c1 - c0 + 1;
    std::vector<std::int32_t> cells(static_cast<std::size_t>(r1 - r0 + 1) * cols);
    for (int r = r0; r <= r1; ++r) {
        const int first = cell_index(current_page, r, c0);
        for (int c = 0; c < cols; ++c) cells[static_cast<std::size_t>(r - r0) * cols + c] = get_cell(grid, first + c);
    }
    return cells;
}

// The box of cells a paint reads: two cells beyond the painted ones, inside the map.
struct Box {
    int r0, c0, r1, c1;
    int rows() const { return r1 - r0 + 1; }
    int cols() const { return c1 - c0 + 1; }
};
Box reading_box(int r0, int c0, int r1, int c1) {
    return {std::max(0, r0 - 2), std::max(0, c0 - 2), std::min(map_rows - 1, r1 + 2), std::min(map_cols - 1, c1 + 2)};
}

// The paint worked out on a copy of the cells; `cells` holds them afterwards.
struct WorkedPaint {
    Box box{0, 0, -1, -1};
    std::vector<std::int32_t> cells;
    TerrainPaint paint;
};
bool work_out_paint(int r0, int c0, int r1, int c1, const std::vector<std::uint8_t>* mask, std::uint8_t terrain,
                    WorkedPaint& out) {
    const TerrainRule* rule = picked_rule();
    LayerGrid* grid = layer_cells(active_layer);
    const int mask_r0 = r0, mask_c0 = c0, box_cols = c1 - c0 + 1;
    r0 = std::max(r0, 0), c0 = std::max(c0, 0), r1 = std::min(r1, map_rows - 1), c1 = std::min(c1, map_cols - 1);
    if (!rule || !grid || terrain < 1 || terrain > rule->terrain_count() || r0 > r1 || c0 > c1) return false;
    out.box = reading_box(r0, c0, r1, c1);
    const Box& b = out.box;
    out.cells = copy_box(*grid, b.r0, b.c0, b.r1, b.c1);
    std::vector<std::uint8_t> painted(out.cells.size(), 0);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (!mask || (*mask)[static_cast<std::size_t>(r - mask_r0) * box_cols + (c - mask_c0)])
                painted[static_cast<std::size_t>(r - b.r0) * b.cols() + (c - b.c0)] = 1;
    const CellBlock block{out.cells.data(), b.rows(), b.cols(), b.cols(), current_page, b.r0, b.c0};
    out.paint = paint_terrain(*rule, block, painted, terrain);
    return true;
}

// The gaps of the cells chosen again are forgotten, and those the paint left are noted.
void note_gaps(const WorkedPaint& w) {
    if (!terrain_gaps.empty()) {
        std::vector<std::uint8_t> chosen(w.cells.size(), 0);
        for (const auto& [r, c] : w.paint.chosen) chosen[static_cast<std::size_t>(r) * w.box.cols() + c] = 1;
        std::erase_if(terrain_gaps, [&](const TerrainGap& g) {
            return g.layer == active_layer && g.page == current_page && g.row >= w.box.r0 && g.row <= w.box.r1 &&
                   g.column >= w.box.c0 && g.column <= w.box.c1 &&
                   chosen[static_cast<std::size_t>(g.row - w.box.r0) * w.box.cols() + (g.column - w.box.c0)];
        });
    }
    for (const auto& [r, c] : w.paint.inexact)
        terrain_gaps.push_back({active_layer, current_page, w.box.r0 + r, w.box.c0 + c,
                                w.cells[static_cast<std::size_t>(r) * w.box.cols() + c]});
}

}  // namespace

void load_terrain_sets(bool again) {
    const std::string& name = map_document.tileset_name;
    if (!again && sets_read && name == sets_read_for) return;
    sets_read = true;
    sets_read_for = name;
    terrain_sets = {};
    terrain_file_problem.clear();
    rules.clear();
    ++terrain_sets_version;
    if (tileset_chosen()) {
        TerrainFileError error;
        const std::string file = terrain_file_name(name);
        switch (read_terrain_file(file, terrain_sets, error)) {
            case TerrainFileRead::read: break;
            case TerrainFileRead::missing: break;
            case TerrainFileRead::too_large:
                terrain_file_problem = file + " is too large to read";
                terrain_sets = {};
                break;
            case TerrainFileRead::malformed:
                terrain_file_problem = file + ", line " + std::to_string(error.line) + ": " + error.what;
                terrain_sets = {};
                break;
        }
    }
    for (const TerrainSet& set : terrain_sets.sets) rules.push_back(std::make_unique<TerrainRule>(set));
    // The pick stays while its set and terrain are still there; else the first terrain of the first set that has one.
    const bool pick_holds = picked_terrain.set >= 0 &&
                            static_cast<std::size_t>(picked_terrain.set) < terrain_sets.sets.size() &&
                            picked_terrain.terrain >= 1 &&
                            static_cast<std::size_t>(picked_terrain.terrain) <=
                                terrain_sets.sets[static_cast<std::size_t>(picked_terrain.set)].terrains.size();
    if (!pick_holds) picked_terrain = {};
    for (std::size_t i = 0; i < terrain_sets.sets.size() && !pick_holds; ++i)
        if (!terrain_sets.sets[i].terrains.empty()) {
            picked_terrain = {static_cast<int>(i), 1};
            break;
        }
}

void toggle_terrain_palette() {
    load_terrain_sets();
    palette_shows_terrains = !palette_shows_terrains;
    std::swap(palette_scroll_x, other_scroll_x);
    std::swap(palette_scroll_y, other_scroll_y);
    end_terrain_stroke();
}

void show_tile_palette() {
    if (palette_shows_terrains) toggle_terrain_palette();
}

bool terrain_painting() { return palette_shows_terrains && picked_rule() != nullptr && picked_terrain.terrain >= 1; }

std::uint8_t terrain_of_button(int button) {
    if (!terrain_painting()) return 0;
    if (button == 1) return static_cast<std::uint8_t>(picked_terrain.terrain);
    if (button == 2) return 1;
    return 0;
}

int terrain_tile(const TerrainSet& set, int terrain) {
    if (terrain < 1 || static_cast<std::size_t>(terrain) > set.terrains.size()) return -1;
    if (set.terrains[static_cast<std::size_t>(terrain) - 1].tile >= 0)
        return set.terrains[static_cast<std::size_t>(terrain) - 1].tile;
    for (const TerrainTile& t : set.tiles) {
        bool all = true;
        for (int p = 0; p < 8; ++p)
            if (place_counts(set.kind, p) && t.terrains[static_cast<std::size_t>(p)] != terrain) all = false;
        if (all) return t.tile;
    }
    return -1;
}

bool paint_terrain_box(StepKind kind, int r0, int c0, int r1, int c1, const std::vector<std::uint8_t>* mask,
                       std::uint8_t terrain) {
    WorkedPaint w;
    if (!work_out_paint(r0, c0, r1, c1, mask, terrain, w)) return false;
    note_gaps(w);
    if (w.paint.changed == 0) return false;
    LayerGrid& grid = *layer_cells(active_layer);
    const Box& b = w.box;
    // Row by row, the span of changed cells kept in the step and then written.
    for (int r = 0; r < b.rows(); ++r) {
        const int first = cell_index(current_page, b.r0 + r, b.c0);
        int lo = -1, hi = -1;
        for (int c = 0; c < b.cols(); ++c)
            if (get_cell(grid, first + c) != w.cells[static_cast<std::size_t>(r) * b.cols() + c]) {
                if (lo < 0) lo = c;
                hi = c;
            }
        if (lo < 0) continue;
        begin_map_step(kind);
        keep_map_cells(active_layer, first + lo, hi - lo + 1);
        for (int c = lo; c <= hi; ++c) set_cell(grid, first + c, w.cells[static_cast<std::size_t>(r) * b.cols() + c]);
    }
    note_map_view_stale();
    return true;
}

void paint_terrain_under_pointer(int button, int row, int column) {
    const std::uint8_t terrain = terrain_of_button(button);
    if (!terrain) return;
    if (stroke.on && stroke.button == button && stroke.row == row && stroke.column == column) return;
    const StepKind kind = button == 1 ? StepKind::paint : StepKind::erase;
    if (!stroke.on || stroke.button != button) {
        stroke = {true, button, row, column};
        paint_terrain_box(kind, row, column, row, column, nullptr, terrain);
        return;
    }
    // The cells on the line from the stroke's last cell, so that a fast pointer leaves no holes.
    const int dr = row - stroke.row, dc = column - stroke.column;
    const int steps = std::max(std::abs(dr), std::abs(dc));
    for (int i = 1; i <= steps; ++i) {
        const int r = stroke.row + static_cast<int>(std::lround(static_cast<double>(dr) * i / steps));
        const int c = stroke.column + static_cast<int>(std::lround(static_cast<double>(dc) * i / steps));
        paint_terrain_box(kind, r, c, r, c, nullptr, terrain);
    }
    stroke.row = row;
    stroke.column = column;
}

void end_terrain_stroke() { stroke.on = false; }

void fill_terrain(int button, int row, int column) {
    const std::uint8_t terrain = terrain_of_button(button);
    const TerrainRule* rule = picked_rule();
    LayerGrid* grid = layer_cells(active_layer);
    if (!terrain || !rule || !grid || row < 0 || column < 0 || row >= map_rows || column >= map_cols) return;
    const std::vector<std::int32_t> cells = copy_box(*grid, 0, 0, map_rows - 1, map_cols - 1);
    const auto at = [&](int r, int c) { return cells[static_cast<std::size_t>(r) * map_cols + c]; };
    // Two cells hold the same when both claim the same terrains of the set, or neither claims and their values agree.
    const auto same = [&](std::int32_t a, std::int32_t b) {
        const TerrainId *ta = rule->claims(a), *tb = rule->claims(b);
        if (ta || tb) {
            if (!ta || !tb) return false;
            for (int p = 0; p < 8; ++p)
                if (place_counts(rule->kind(), p) &&
                    (*ta)[static_cast<std::size_t>(p)] != (*tb)[static_cast<std::size_t>(p)])
                    return false;
            return true;
        }
        return (a < 0 && b < 0) || a == b;
    };
    const std::int32_t start = at(row, column);
    std::vector<std::uint8_t> mask(cells.size(), 0);
    std::vector<std::pair<int, int>> todo{{row, column}};
    mask[static_cast<std::size_t>(row) * map_cols + column] = 1;
    int r0 = row, r1 = row, c0 = column, c1 = column;
    while (!todo.empty()) {
        const auto [r, c] = todo.back();
        todo.pop_back();
        r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
        static constexpr int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& s : steps) {
            const int r2 = r + s[0], c2 = c + s[1];
            if (r2 < 0 || c2 < 0 || r2 >= map_rows || c2 >= map_cols) continue;
            std::uint8_t& m = mask[static_cast<std::size_t>(r2) * map_cols + c2];
            if (m || !same(start, at(r2, c2))) continue;
            m = 1;
            todo.emplace_back(r2, c2);
        }
    }
    // The mask cut to the box the fill spans.
    std::vector<std::uint8_t> box_mask(static_cast<std::size_t>(r1 - r0 + 1) * (c1 - c0 + 1));
    for (int r = r0; r <= r1; ++r)
        std::copy_n(mask.begin() + static_cast<std::ptrdiff_t>(r) * map_cols + c0, c1 - c0 + 1,
                    box_mask.begin() + static_cast<std::ptrdiff_t>(r - r0) * (c1 - c0 + 1));
    if (paint_terrain_box(StepKind::flood_fill, r0, c0, r1, c1, &box_mask, terrain)) end_map_step();
}

std::vector<PreviewCell> terrain_preview(int row, int column) {
    std::vector<PreviewCell> preview;
    LayerGrid* grid = layer_cells(active_layer);
    WorkedPaint w;
    if (!grid || !work_out_paint(row, column, row, column, nullptr, terrain_of_button(1), w)) return preview;
    for (const auto& [r, c] : w.paint.chosen) {
        const std::int32_t tile = w.cells[static_cast<std::size_t>(r) * w.box.cols() + c];
        if (get_cell(*grid, cell_index(current_page, w.box.r0 + r, w.box.c0 + c)) != tile)
            preview.push_back({w.box.r0 + r, w.box.c0 + c, tile});
    }
    return preview;
}

void drop_terrain_gaps() { terrain_gaps.clear(); }

TerrainSlot terrain_slot_size(float cell_width, float cell_height) {
    return {std::max(cell_width, 1.0f), std::max(cell_height, 1.0f) + terrain_name_height};
}

void terrain_palette_size(float cell_width, float cell_height, double& width, double& height) {
    const TerrainSlot slot = terrain_slot_size(cell_width, cell_height);
    std::size_t most = 0;
    for (const TerrainSet& set : terrain_sets.sets) most = std::max(most, set.terrains.size());
    width = static_cast<double>(most) * slot.width;
    height = static_cast<double>(terrain_sets.sets.size()) * slot.height;
}

PickedTerrain terrain_under(int x, int y, float cell_width, float cell_height, int scroll_x, int scroll_y) {
    const TerrainSlot slot = terrain_slot_size(cell_width, cell_height);
    // As the tile palette hits its cells: the drawn slots moved left and up by the drawing offset.
    const double bx = x - palette_origin_x + scroll_x;
    const double by = y - palette_origin_y + scroll_y;
    if (bx < 0 || by < 0) return {};
    const auto set = static_cast<std::size_t>(by / slot.height), terrain = static_cast<std::size_t>(bx / slot.width);
    if (set >= terrain_sets.sets.size() || terrain >= terrain_sets.sets[set].terrains.size()) return {};
    return {static_cast<int>(set), static_cast<int>(terrain) + 1};
}
