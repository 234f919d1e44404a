// The tools in the editor's frame: painting and stamping under the pointer,
// the picker, rectangle and flood-fill tools (which press starts which tool,
// the drag of a rectangle and its outline), and the one write at the end of
// each use, after which the loop renders the view once.
#include "core/map_tools.h"

#include "core/editor_state.h"
#include "core/input.h"
#include "core/map_history.h"
#include "core/map_render.h"
#include "core/palette_rules.h"
#include "core/terrain_brush.h"
#include "core/view_geometry.h"
#include "model/area_tools.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int left_button = 1;
constexpr int right_button = 2;
constexpr int middle_button = 4;

// A rectangle from its press to its release: the button (left fills with the
// selected tile, right erases) and the cell pressed.
struct RectangleDrag {
    int button = 0;
    int row = 0;
    int column = 0;
};

bool dragging = false;
RectangleDrag drag;

// A middle-button drag on the map: the cell pressed, and the brush and
// selected tile from before the press, which an all-holes capture gives back.
struct CaptureDrag {
    bool on = false;
    int row = 0, column = 0;
    Brush brush_before;
    int tile_before = 0;
};
CaptureDrag capture;
// A Ctrl click fills once at its press and then holds the pointer until the release.
int held_click_button = 0;

PageArea current_area() { return {current_page, map_rows, map_cols}; }

// The map cell under the pointer, as painting finds it (inside the map or not).
void read_pointer_cell(int& row, int& column) {
    const MapCell cell = pointer_cell();
    row = cell.row;
    column = cell.column;
}

bool pointer_on_map(int& row, int& column) {
    read_pointer_cell(row, column);
    return over_map_view(mouse_y) && area_has_cell(current_area(), row, column);
}

// Writes a use into the active layer as one step of the map's history, and
// renders the view once, when it changes a cell.
void finish_use(StepKind kind, const std::vector<CellRun>& runs, std::int32_t value) {
    LayerGrid* grid = layer_cells(active_layer);
    if (!grid || cells_differing(*grid, runs, value) == 0) return;
    begin_map_step(kind);
    for (const CellRun& run : runs) fill_map_cells(active_layer, run.first, run.count, value);
    end_map_step();
    note_map_view_stale();
}

std::int32_t value_of_button(int button) { return button == left_button ? selected_tile : -1; }

// The middle button alone on a map cell that holds a tile of the tile-set makes
// it the selected tile and the brush one cell, and scrolls the palette to show
// it with its frame; not once a middle drag has left the cell it was pressed on.
void pick_tile() {
    int row, column;
    if (mouse_buttons != middle_button || !pointer_on_map(row, column)) return;
    if (capture.on && (row != capture.row || column != capture.column)) return;
    LayerGrid* grid = layer_cells(active_layer);
    if (!grid || tileset_cols <= 0 || tileset_rows <= 0) return;
    const std::int32_t tile = get_cell(*grid, cell_index(current_page, row, column));
    if (tile < 0 || tile >= static_cast<long long>(tileset_cols) * tileset_rows) return;
    selected_tile = tile;
    reset_brush();
    show_tile_palette();  // the tile picked is what the left button paints now
    const PaletteCell cell = palette_cell_size(tile_width, tile_height, palette_scale);
    palette_scroll_x =
        palette_scroll_to_show(palette_scroll_x, tile % tileset_cols, cell.width, tileset_cols, palette_width);
    palette_scroll_y =
        palette_scroll_to_show(palette_scroll_y, tile / tileset_cols, cell.height, tileset_rows, palette_height);
}

void end_rectangle() {
    int row, column;
    read_pointer_cell(row, column);
    clamp_to_area(current_area(), row, column);
    if (const std::uint8_t terrain = terrain_of_button(drag.button)) {
        if (paint_terrain_box(StepKind::rectangle, std::min(drag.row, row), std::min(drag.column, column),
                              std::max(drag.row, row), std::max(drag.column, column), nullptr, terrain))
            end_map_step();
        dragging = false;
        return;
    }
    const std::vector<CellRun> runs = rectangle_runs(current_area(), drag.row, drag.column, row, column);
    if (drag.button == left_button && brush.block()) {
        if (paint_block(StepKind::rectangle, runs, drag.row, drag.column)) end_map_step();
    } else {
        finish_use(StepKind::rectangle, runs, value_of_button(drag.button));
    }
    dragging = false;
}

// Released on another cell than the one pressed: the active layer's cells of
// the rectangle become the brush, empty ones as holes, and its first tile the
// selected one. All holes: the brush and tile from before the press stay.
void end_capture() {
    capture.on = false;
    int row, column;
    read_pointer_cell(row, column);
    clamp_to_area(current_area(), row, column);
    if (row == capture.row && column == capture.column) return;  // a click: the picker's
    LayerGrid* grid = layer_cells(active_layer);
    if (!grid) return;
    Brush block = brush_of_cells(*grid, current_area(), capture.row, capture.column, row, column);
    const std::int32_t first = first_tile(block);
    if (first < 0) {
        set_brush(capture.brush_before);
        selected_tile = capture.tile_before;
        return;
    }
    set_brush(std::move(block));
    selected_tile = first;
    show_tile_palette();
}

// A press of the left or right button alone on a map cell, with Shift held:
// a rectangle; with Ctrl held: a flood fill.
void start_tool() {
    int press_row, press_column;
    if (buttons_pressed(middle_button) && pointer_on_map(press_row, press_column)) {
        capture = {true, press_row, press_column, brush, selected_tile};
        return;
    }
    for (int button : {left_button, right_button}) {
        int row, column;
        if (!buttons_pressed(button) || !pointer_on_map(row, column)) continue;
        if (shift_held()) {
            drag = {button, row, column};
            dragging = true;
        } else if (ctrl_held()) {
            // kept from fill to fill: a fill of many short spans then needs no fresh memory
            static std::vector<CellRun> runs;
            const std::int32_t value = value_of_button(button);
            if (terrain_of_button(button)) {
                fill_terrain(button, row, column);
            } else if (LayerGrid* grid = layer_cells(active_layer)) {
                if (button == left_button && brush.block()) {
                    // the region of the clicked cell's kind, whatever the block holds
                    const bool empty = get_cell(*grid, cell_index(current_page, row, column)) < 0;
                    flood_fill_runs(*grid, current_area(), row, column, empty ? 0 : -1, runs);
                    if (paint_block(StepKind::flood_fill, runs, row, column)) end_map_step();
                } else {
                    flood_fill_runs(*grid, current_area(), row, column, value, runs);
                    finish_use(StepKind::flood_fill, runs, value);
                }
            }
            held_click_button = button;
        }
    }
}

// A stroke of a block brush: the cell of its first stamp, which anchors the
// lattice of stamps, and the stamp position the pointer was last in.
struct StampStroke {
    bool on = false;
    int anchor_row = 0, anchor_column = 0;
    int row = 0, column = 0;
};
StampStroke stamp_stroke;

// The block with its top-left at the pointer's cell on the press; while the
// button is held, once each time the pointer enters another position of the
// lattice that the first stamp starts (the block's width and height apart).
// Positions a fast pointer skips get nothing; cells beyond the map are cut off.
void stamp_under_pointer(int row, int column) {
    if (!stamp_stroke.on) {
        stamp_stroke = {true, row, column, row - brush.height, column};
    }
    const int top = lattice_origin(stamp_stroke.anchor_row, brush.height, row);
    const int left = lattice_origin(stamp_stroke.anchor_column, brush.width, column);
    if (top == stamp_stroke.row && left == stamp_stroke.column) return;
    stamp_stroke.row = top;
    stamp_stroke.column = left;
    const PageArea area{current_page, map_rows, map_cols};
    paint_block(StepKind::paint, rectangle_runs(area, top, left, top + brush.height - 1, left + brush.width - 1), top,
                left);
}

}  // namespace

bool paint_block(StepKind kind, const std::vector<CellRun>& runs, int row0, int column0) {
    LayerGrid* grid = layer_cells(active_layer);
    if (!grid) return false;
    // The brush as stored cells, made again only when the brush has changed.
    static StoredBrush stored;
    static int stored_version = -1;
    if (stored_version != brush_version) {
        stored = stored_brush(brush);
        stored_version = brush_version;
    }
    const std::int64_t changed =
        paint_pattern(*grid, current_area(), runs, stored, row0, column0, [kind](const CellRun& run) {
            begin_map_step(kind);
            keep_map_cells(active_layer, run.first, run.count);
        });
    if (changed > 0) note_map_view_stale();
    return changed > 0;
}

bool use_map_tools() {
    if (dragging && (mouse_buttons & drag.button) == 0) end_rectangle();
    if (capture.on && (mouse_buttons & middle_button) == 0) end_capture();
    if (held_click_button && (mouse_buttons & held_click_button) == 0) held_click_button = 0;
    if (!dragging && !held_click_button && !capture.on) start_tool();
    pick_tile();
    const bool holding = dragging || held_click_button || capture.on;
    capture_pointer(holding);
    return holding;
}

void draw_map_tool_overlay() {
    if (!dragging && !capture.on) return;
    const int from_row = dragging ? drag.row : capture.row, from_column = dragging ? drag.column : capture.column;
    int row, column;
    read_pointer_cell(row, column);
    clamp_to_area(current_area(), row, column);
    // On the lines between the cells around the rectangle, one pixel wide.
    const ScreenGeometry view = map_view_geometry();
    const ScreenRect first = cell_rect(view, {std::min(from_row, row), std::min(from_column, column)});
    const ScreenRect last = cell_rect(view, {std::max(from_row, row), std::max(from_column, column)});
    const float left = first.x + 0.5f, top = first.y + 0.5f;
    const float right = last.x + last.width + 0.5f, bottom = last.y + last.height + 0.5f;
    // Drawn after the lower panel, so kept to the map view.
    int clip_x, clip_y, clip_w, clip_h;
    al_get_clipping_rectangle(&clip_x, &clip_y, &clip_w, &clip_h);
    al_set_clipping_rectangle(0, 0, view_screen_width, view_screen_height);
    al_draw_rectangle(left, top, right, bottom, al_map_rgb(255, 220, 0), 1);
    al_set_clipping_rectangle(clip_x, clip_y, clip_w, clip_h);
}

void reset_map_tools() {
    dragging = false;
    capture.on = false;
    held_click_button = 0;
    capture_pointer(false);
}

// Left button alone paints the selected tile (or stamps the brush block),
// right button alone erases; the view is marked stale only when a cell
// changes. A stroke is one step of the history from the press to the release,
// wherever the pointer goes.
void paint_under_pointer() {
    const auto [row, column] = pointer_cell();
    if (column < 0 || column >= map_cols || row < 0 || row >= map_rows || !over_map_view(mouse_y)) return;
    LayerGrid* grid = layer_cells(active_layer);
    if (!grid) return;
    const int index = cell_index(current_page, row, column);
    const std::int32_t cell = get_cell(*grid, index);
    if (terrain_of_button(mouse_buttons)) {
        paint_terrain_under_pointer(mouse_buttons, row, column);
    } else if (mouse_buttons == 1 && brush.block()) {
        stamp_under_pointer(row, column);
    } else if (mouse_buttons == 1 && cell != selected_tile) {
        begin_map_step(StepKind::paint);
        write_map_cell(active_layer, index, selected_tile);
        note_map_view_stale();
    } else if (mouse_buttons == 2 && cell >= 0) {
        begin_map_step(StepKind::erase);
        write_map_cell(active_layer, index, -1);
        note_map_view_stale();
    }
}

void end_stamp_stroke() { stamp_stroke.on = false; }
