// The editor's side of the undo history: steps opened and closed at the
// editor's current page, layer and page count, cell writes recorded in them,
// and the mark of unsaved work in the window title.
#include "core/map_history.h"

#include "core/editor_state.h"
#include "platform/platform.h"

#include <string>

// Gives every undo step the editor's page, layer and page count at its start and at its end, and
// passes cell writes on to the one history. Callers begin a step, write, then end it. Unsaved work
// is judged from the history position kept at the last save, plus a flag for shape changes made
// outside the steps; the window title follows that result.
static std::uint64_t saved_position = 0;
static bool shape_changed = false;
static std::uint64_t shape_changes = 0;
static int title_shown = -1;  // 0 plain, 1 marked, -1 not set by us yet

UndoHistory& map_history() {
    static UndoHistory history(map_document);
    return history;
}

static StepSide current_side() { return {{current_page, active_layer}, page_count}; }

MapShape current_map_shape() { return {tile_width, tile_height, map_cols, map_rows, map_document.tileset_name}; }

void begin_map_step(StepKind kind) {
    UndoHistory& history = map_history();
    if (history.step_open()) {
        if (history.open_kind() == kind) return;
        end_map_step();
    }
    history.begin_step(kind, current_side());
}

void end_map_step() {
    UndoHistory& history = map_history();
    if (!history.step_open()) return;
    history.end_step(current_side());
}

void end_map_step_of(StepKind kind) {
    if (map_history().step_open() && map_history().open_kind() == kind) end_map_step();
}

void begin_load_step() {
    // Ended whatever its kind, since begin_map_step would let an open step of the same kind go on.
    end_map_step();
    MapShape shape = current_map_shape();
    map_history().begin_step(StepKind::load, current_side(), &shape);
}

void end_load_step() {
    // The shape after the load, so the new sizes and tile-set name must already be in the
    // document.
    MapShape shape = current_map_shape();
    if (map_history().step_open()) map_history().end_step(current_side(), &shape);
}

static std::int32_t stored_value(std::int32_t value) { return static_cast<std::int32_t>(stored_cell(value)); }

void write_map_cell(int layer, int index, std::int32_t value) {
    map_history().set_cell(layer, index, stored_value(value));
}

void fill_map_cells(int layer, int first, int count, std::int32_t value) {
    map_history().fill_cells(layer, first, count, stored_value(value));
}

void keep_map_cells(int layer, int first, int count) { map_history().touch_cells(layer, first, count); }

void note_map_saved() {
    saved_position = map_history().position();
    shape_changed = false;
}

void note_map_shape_changed() {
    shape_changed = true;
    // Saving clears the flag but not this count, so marks taken before and after the change still
    // differ.
    ++shape_changes;
}

MapMark map_mark() { return {map_history().position(), shape_changes}; }

bool map_step_open() { return map_history().step_open(); }

// Tests for a different position, not a later one: undoing past the save also counts as unsaved.
// Undo leaves shape_changed set.
bool map_unsaved() { return shape_changed || map_history().position() != saved_position; }

const char* const window_title = "Tarvilo  v.2.2  (2018)";

void update_window_title() {
    int marked = map_unsaved() ? 1 : 0;
    // The initial -1 matches neither state, so the first call sets the title.
    if (marked == title_shown) return;
    title_shown = marked;
    std::string title = window_title;
    if (marked) title += " *";
    show_window_title(title.c_str());
}
