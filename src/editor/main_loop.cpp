// The program's flow: start-up, the outer loop (menu, then editor) and the
// editor's frame in its fixed order.
#include "editor/main_loop.h"

#include "commands/history_commands.h"
#include "commands/map_commands.h"
#include "commands/unsaved_work.h"
#include "core/conflicts.h"
#include "core/editor_state.h"
#include "core/frame_rules.h"
#include "core/input.h"
#include "core/key_repeat.h"
#include "core/layer_ops.h"
#include "core/map_history.h"
#include "core/map_render.h"
#include "core/map_tools.h"
#include "core/palette_rules.h"
#include "core/recovery.h"
#include "core/still_frames.h"
#include "core/terrain_brush.h"
#include "core/tileset_image.h"
#include "core/view_geometry.h"
#include "editor/startup.h"
#include "model/recovery_set.h"
#include "platform/platform.h"
#include "screens/info_rules.h"
#include "screens/menu_rules.h"
#include "screens/screens.h"
#include "views/control_rules.h"
#include "views/map_view.h"
#include "views/views.h"

#include <allegro5/allegro_font.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

// The loop's own variables, which frame tests watch (tests/support/editor_loop.h).
extern int background_fill;
extern int blink_counter;
extern int blink_phase;
int background_fill = -1;
int blink_counter = 150;
int blink_phase = 0;

// How the editor's frame loop ended.
enum class EditorExit { none, menu, escape, quit };
static EditorExit editor_exit = EditorExit::none;

// The map's size as the view draws it at its step (map pixels at 1:1).
static int map_width() { return drawn_map_width(); }
static int map_height() { return drawn_map_height(); }

static void enter_editor() {
    background_fill = -1;
    tileset_cols = al_get_bitmap_width(tileset_bitmap) / tile_width;
    tileset_rows = al_get_bitmap_height(tileset_bitmap) / tile_height;
    blink_counter = 150;
    blink_phase = 0;
    load_terrain_sets(true);
    render_map_view();
    draw_lower_panel();
    reset_map_tools();
}

// Once the map view has not been rendered for this long, it hands back the
// memory it keeps between renders; the next render makes it again.
constexpr double view_memory_rest_seconds = 1.0;

static void rest_view_memory() {
    static int renders_seen = -1;
    static double rendered_at = 0;
    if (map_view_renders != renders_seen) {
        renders_seen = map_view_renders;
        rendered_at = read_clock();
    } else if (read_clock() - rendered_at >= view_memory_rest_seconds) {
        release_map_view_memory();
    }
}

// The tools of core mark the view stale rather than draw it; it is rendered
// as soon as the tool returns, at the point of the frame where the tool acted.
static void render_if_stale() {
    if (map_view_stale()) render_map_view();
}

static void step_view_x(int step) { view_scroll_x += step; }
static void step_view_y(int step) { view_scroll_y += step; }

// Each test sees the edges as the tests before it left them.
static void scroll_view_by_edges() {
    if (in_view_right_zone(mouse_x, mouse_y) && may_scroll_view_right(view_right_edge(), map_width())) step_view_x(2);
    if (in_view_left_zone(mouse_x, mouse_y) && may_scroll_view_left(view_right_edge(), map_width())) step_view_x(-2);
    if (in_view_down_zone(mouse_y) && may_scroll_view_down(view_bottom_edge(), map_height())) step_view_y(2);
    if (in_view_up_zone(mouse_y) && may_scroll_view_up(view_bottom_edge(), map_height(), drawn_tile_height()))
        step_view_y(-2);
    render_map_view();
}

static void scroll_view_by_keys() {
    if (al_key_down(&keyboard_state, ALLEGRO_KEY_RIGHT) && may_scroll_view_right(view_right_edge(), map_width())) {
        step_view_x(5);
        render_map_view();
    }
    if (al_key_down(&keyboard_state, ALLEGRO_KEY_LEFT) && may_scroll_view_left(view_right_edge(), map_width())) {
        step_view_x(-5);
        render_map_view();
    }
    if (al_key_down(&keyboard_state, ALLEGRO_KEY_DOWN) && may_scroll_view_down(view_bottom_edge(), map_height())) {
        step_view_y(5);
        render_map_view();
    }
    if (al_key_down(&keyboard_state, ALLEGRO_KEY_UP) &&
        may_scroll_view_up(view_bottom_edge(), map_height(), drawn_tile_height())) {
        step_view_y(-5);
        render_map_view();
    }
}

// A step of the view's zoom about screen point (x, y); nothing is drawn.
static void set_view_step(int step, int x, int y) {
    step = std::clamp(step, 0, view_step_count - 1);
    if (step == view_step) return;
    const ScreenGeometry g = rescaled_about(map_view_geometry(), view_step_scale(step), x, y, map_cols, map_rows);
    view_step = step;
    view_scroll_x = g.scroll_x;
    view_scroll_y = g.scroll_y;
}

// The wheel over the map view steps in (away from the user) or out about the
// pointer; Ctrl with = or keypad + in, with - or keypad - out, about the view's
// centre; Ctrl+0 back to 1:1; Ctrl+9 the largest step at which the whole map fits.
// The view is rendered once for whatever the frame's wheel and keys changed, so
// a step is on screen after a single render (at 1/8 of a large map a render is
// most of a frame's time).
static void zoom_view() {
    const int step_before = view_step, scroll_x_before = view_scroll_x, scroll_y_before = view_scroll_y;
    const int notches = wheel_steps();
    if (notches != 0 && over_map_view(mouse_y) && mouse_y >= 0 && mouse_x >= 0 && mouse_x < view_screen_width)
        set_view_step(view_step + notches, mouse_x, mouse_y);  // a step a notch
    if (ctrl_held()) {
        const int centre_x = view_screen_width / 2, centre_y = view_screen_height / 2;
        if (key_pressed(ALLEGRO_KEY_EQUALS) || key_pressed(ALLEGRO_KEY_PAD_PLUS))
            set_view_step(view_step + 1, centre_x, centre_y);
        if (key_pressed(ALLEGRO_KEY_MINUS) || key_pressed(ALLEGRO_KEY_PAD_MINUS))
            set_view_step(view_step - 1, centre_x, centre_y);
        if (key_pressed(ALLEGRO_KEY_0)) set_view_step(view_step_1to1, centre_x, centre_y);
        if (key_pressed(ALLEGRO_KEY_9)) {
            set_view_step(step_fitting_map(tile_width, tile_height, map_cols, map_rows), 0, 0);
            view_scroll_x = view_scroll_y = 0;
        }
    }
    if (view_step != step_before || view_scroll_x != scroll_x_before || view_scroll_y != scroll_y_before)
        render_map_view();
}

// Strokes end when their button is let go, an F12 step when the key is.
static void end_finished_steps() {
    if (mouse_buttons != 1) {
        end_map_step_of(StepKind::paint);
        end_stamp_stroke();
    }
    if (mouse_buttons == 0) end_terrain_stroke();
    if (mouse_buttons != 2) end_map_step_of(StepKind::erase);
    if (!al_key_down(&keyboard_state, ALLEGRO_KEY_F12)) end_map_step_of(StepKind::background);
}

static void scroll_palette() {
    double width = tileset_cols * tile_width / static_cast<double>(palette_scale);
    double height = tileset_rows * tile_height / static_cast<double>(palette_scale);
    if (palette_shows_terrains) {
        const PaletteCell cell = palette_cell_size(tile_width, tile_height, palette_scale);
        terrain_palette_size(cell.width, cell.height, width, height);
    }
    if (in_palette_right_zone(mouse_x, mouse_y) && may_scroll_palette_right(palette_right_edge(), width))
        palette_scroll_x += 2;
    if (in_palette_left_zone(mouse_x, mouse_y) && may_scroll_palette_left(palette_right_edge(), width))
        palette_scroll_x -= 2;
    if (in_palette_down_zone(mouse_x, mouse_y) && may_scroll_palette_down(palette_bottom_edge(), height))
        palette_scroll_y += 2;
    if (in_palette_up_zone(mouse_x, mouse_y) && may_scroll_palette_up(palette_bottom_edge(), height))
        palette_scroll_y -= 2;
    pause_seconds(palette_scale / 250.0);
}

static void draw_readouts() {
    if (!frame_drawn()) return;
    ALLEGRO_COLOR colour = al_map_rgb(222, 222, 22);
    const HiddenCells hidden = hidden_cells(map_view_geometry(), map_cols, map_rows);
    al_draw_textf(font_16, colour, 8, 240, ALLEGRO_ALIGN_LEFT, "%d", hidden.left);
    al_draw_textf(font_16, colour, 792, 240, ALLEGRO_ALIGN_RIGHT, "%d", hidden.right);
    al_draw_textf(font_16, colour, 400, 4, ALLEGRO_ALIGN_LEFT, "%d", hidden.above);
    al_draw_textf(font_16, colour, 400, 428, ALLEGRO_ALIGN_LEFT, "%d", hidden.below);
    // the zoom step, while it is not 1:1
    if (view_step != view_step_1to1)
        al_draw_text(font_16, colour, 8, 4, ALLEGRO_ALIGN_LEFT, view_step_label(view_step));
}

// Reading the text table again puts back every entry, the tile-set name (entry
// 29) included: it reads "???" again while the chosen image stays in use. ESC
// returns without a poll of its own, so the main loop sees the same key and quits.
static void run_info_screen() {
    load_ui_text();
    open_info_screen();
    for (;;) {
        if (end_requested()) {
            wait_for_release();
            return;
        }
        const InfoInput input = read_info_input();
        if (input.pointed) command = info_close_command;
        if (input.turns_page && input.page == 0) load_ui_text();
        if (!run_info_frame(input)) return;
    }
}

// Each test reads command as the handler before it left it: a handler that
// waits for the button's release polls, and polling resets command to 0.
static void dispatch_command() {
    if (command == menu_command) {
        editor_exit = EditorExit::menu;
        return;
    }
    if (command == save_command) save_map();
    if (command == load_command) {
        load_map();
        reset_brush();
        drop_terrain_gaps();
        load_terrain_sets(true);
        render_map_view();
    }
    if (command == info_command) {
        run_info_screen();
        render_map_view();
    }
    if (command == clear_command) {
        // Clear, or Clear with SPACE, is one step; while the button is held the
        // later clears change nothing and keep no step.
        bool all = al_key_down(&keyboard_state, ALLEGRO_KEY_SPACE);
        begin_map_step(all ? StepKind::clear_all : StepKind::clear_page);
        clear_layer_page();
        render_map_view();
        if (command == clear_command && al_key_down(&keyboard_state, ALLEGRO_KEY_SPACE)) clear_all_layers();
        end_map_step();
    }
    if (command == quit_command) editor_exit = EditorExit::quit;
}

// F12 flips the background value between -1 and 0 and writes it into every
// layer-1 cell of the page's map area that holds 0 or is empty. A held F12,
// with SPACE's fill, is one step: its net change.
static void toggle_background_fill() {
    if (al_key_down(&keyboard_state, ALLEGRO_KEY_F12)) {
        begin_map_step(StepKind::background);
        background_fill = -1 - background_fill;
        for (int row = 0; row < map_rows; ++row) {
            const int first = cell_index(current_page, row, 0);
            keep_map_cells(1, first, map_row_cells(row));
            for (int column = 0; column < map_row_cells(row); ++column)
                if (get_cell(layer1_cells, first + column) <= 0)
                    set_cell(layer1_cells, first + column, background_fill);
        }
        pause_seconds(0.1);
        render_map_view();
    }
    if (al_key_down(&keyboard_state, ALLEGRO_KEY_SPACE) && al_key_down(&keyboard_state, ALLEGRO_KEY_F12)) {
        fill_layer1_page();
        render_if_stale();
    }
}

static bool ctrl_down() {
    return al_key_down(&keyboard_state, ALLEGRO_KEY_LCTRL) || al_key_down(&keyboard_state, ALLEGRO_KEY_RCTRL);
}

static KeyRepeat history_key_repeat;

// N, once per press: the next cell a merge left in conflict is shown, its page
// and layer made current and the view scrolled to centre it when it is out of sight.
static void go_to_next_conflict() {
    ConflictCell cell;
    if (!next_conflict_cell(cell)) return;
    current_page = cell.page;
    active_layer = cell.layer;
    const ScreenGeometry view = map_view_geometry();
    const ScreenRect shown = cell_rect(view, {cell.row, cell.column});
    // the cell's corner in the drawn map
    const int x0 = shown.x + view_scroll_x, y0 = shown.y + view_scroll_y;
    if (shown.x < 0 || shown.x + shown.width > view_screen_width)
        step_view_x(std::clamp(x0 + shown.width / 2 - 400, 0, std::max(0, map_width() - 800)) - view_scroll_x);
    if (shown.y < 0 || shown.y + shown.height > view_screen_height)
        step_view_y(std::clamp(y0 + shown.height / 2 - 225, 0, std::max(0, map_height() - 450)) - view_scroll_y);
    render_map_view();
}

// Ctrl+Z undoes, Ctrl+Y or Ctrl+Shift+Z redoes, repeating while held; Ctrl+S
// saves once per press, as the Save button does.
static void run_command_keys() {
    bool shift = al_key_down(&keyboard_state, ALLEGRO_KEY_LSHIFT) || al_key_down(&keyboard_state, ALLEGRO_KEY_RSHIFT);
    int combo = history_combo(ctrl_down(), shift, al_key_down(&keyboard_state, ALLEGRO_KEY_Z),
                              al_key_down(&keyboard_state, ALLEGRO_KEY_Y));
    if (key_repeat_fires(history_key_repeat, combo, read_clock())) {
        if (combo == undo_combo) undo_map_step();
        if (combo == redo_combo) redo_map_step();
    }
    if ((key_held(ALLEGRO_KEY_LCTRL) || key_held(ALLEGRO_KEY_RCTRL)) && key_pressed(ALLEGRO_KEY_S)) save_map();
    if (key_pressed(ALLEGRO_KEY_N) && !ctrl_held()) go_to_next_conflict();
    // Ctrl+1, 2, 3: base, ours or theirs for the conflict N went to.
    if (ctrl_held())
        for (int side = 1; side <= 3; ++side)
            if (key_pressed(ALLEGRO_KEY_1 + side - 1) && take_conflict_side(side)) render_map_view();
    if (key_pressed(ALLEGRO_KEY_T) && !ctrl_held() && tileset_chosen()) toggle_terrain_palette();
}

// The palette's pick is made before its selection frame is placed, so the
// frame shows the tile picked in this very frame; the selected tile is then
// brought back into the tile-set, and the frame's blink steps.
static void update_tile_palette() {
    fill_palette_index();
    PalettePick pick = read_tile_palette();
    if (pick.kind == PalettePick::terrain_pick) picked_terrain = {pick.terrain_set, pick.terrain};
    if (pick.kind == PalettePick::block) {
        selected_tile = pick.tile;
        set_brush(std::move(pick.brush));
    } else if (pick.kind == PalettePick::one_tile) {
        selected_tile = pick.tile;
        reset_brush();
    }
    selected_tile = selection_in_range(selected_tile, tileset_cols, tileset_rows);
    const Blink blink = settle_blink(next_blink({blink_counter, blink_phase}), tileset_chosen());
    blink_counter = blink.counter;
    blink_phase = blink.phase;
    draw_tile_palette(blink);
}

// The panel's acts, each at the point of the frame where the panel's drawing
// reaches it. Rendering may leave another bitmap as the target; the panel
// draws on the screen.
static void render_under_panel() {
    render_map_view();
    al_set_target_backbuffer(display);
}

// The layer buttons' clicks: a layer hidden or shown again, then a layer made
// active; each renders the view.
static void act_on_layer_request(const LayerRequest& request) {
    if (request.toggle_hidden) {
        layer_hidden[request.toggle_hidden] = !layer_hidden[request.toggle_hidden];
        render_under_panel();
    }
    if (request.make_active) {
        active_layer = request.make_active;
        render_under_panel();
    }
}

// Each step pauses 0.2 s, so a held click walks through the pages at a readable pace.
static void step_page(int step) {
    current_page += step;
    pause_seconds(0.2);
    render_under_panel();
}

// The control panel polls the input a second time in every editor frame; a
// frame skipped so far is drawn after all when this poll finds other keys held
// (or anything else changed) than the frame's first poll did. `command` then
// holds the control under the pointer, for the dispatch.
static void update_control_panel() {
    poll_input();
    bool skipped = !frame_drawn();
    if (!frame_stays_still(control_panel_key(mouse_x, mouse_y, mouse_buttons)) && skipped)
        draw_skipped_editor_bitmaps();
    const PanelButtons buttons = update_panel_buttons();
    act_on_layer_request(buttons.layers);
    int hovered = buttons.hovered;
    const int page_step = update_panel_pages(hovered);
    command = hovered;
    if (page_step != 0) step_page(page_step);
    pause_seconds(0.001);
}

// After the page navigator, the page bookkeeping (page_count_after_frame): the
// current page comes into use once it is reached, and the pages in use shrink by
// one a frame while layer 1's current page is empty.
static void keep_page_count_in_step() {
    page_count = page_count_after_frame(page_count, current_page, tile_count, active_layer);
}

static void run_editor_frame() {
    // What reading the conflict list has to tell (Load, or the start on the map set), once.
    if (!conflict_notices.empty()) {
        show_notice_box(conflict_notices);
        conflict_notices.clear();
    }
    poll_input();
    note_frame_keys();
    end_finished_steps();
    if (al_key_down(&keyboard_state, ALLEGRO_KEY_SPACE)) scroll_view_by_edges();
    scroll_view_by_keys();
    zoom_view();
    // A tool that holds the pointer (a rectangle being dragged, a Ctrl click)
    // leaves the pointer to nothing else; the picker may scroll the palette.
    const bool tool_holds_pointer = use_map_tools();
    render_if_stale();
    // A left drag that starts on the palette picks tiles there and never
    // paints, wherever it goes.
    static bool left_press_on_palette = false;
    if (mouse_buttons != 1) left_press_on_palette = false;
    if (buttons_pressed(1)) left_press_on_palette = in_palette_pick_area(mouse_x, mouse_y);
    if (!tool_holds_pointer && !left_press_on_palette) {
        paint_under_pointer();
        render_if_stale();
    }
    if (al_key_down(&keyboard_state, ALLEGRO_KEY_SPACE) || (mouse_buttons == 2 && !tool_holds_pointer))
        scroll_palette();

    // The control panel hit-tests the pointer that this frame's poll read, once
    // its own poll has passed it on; with a button down something may act.
    FrameKey panel = control_panel_key(mouse_state.x, mouse_state.y, mouse_state.buttons);
    FrameKey key = {editor_frame,      mouse_x,
                    mouse_y,           mouse_buttons,
                    view_scroll_x,     view_scroll_y,
                    view_right_edge(), view_bottom_edge(),
                    tile_width,        tile_height,
                    palette_version,   brush_version,
                    selected_tile,     work_notices_version(),
                    view_step};
    key.insert(key.end(), panel.begin(), panel.end());
    FrameStart frame = begin_frame(std::move(key), mouse_buttons == 0 && mouse_state.buttons == 0, std::move(panel));
    if (frame_drawn()) {
        draw_editor_bitmaps();
        draw_brush_preview();
        draw_map_tool_overlay();
    }
    show_palette_blink();
    update_tile_palette();
    update_control_panel();
    keep_page_count_in_step();
    draw_readouts();
    if (frame_drawn()) draw_work_notices();

    if (mouse_buttons == 1) {
        dispatch_command();
        if (editor_exit != EditorExit::none) return;
    }
    if (tileset_chosen() && active_layer == 1) toggle_background_fill();
    run_command_keys();
    if (al_key_down(&keyboard_state, ALLEGRO_KEY_S) && !ctrl_down() && tileset_chosen()) {
        cycle_palette_scale();
    }
    update_window_title();
    run_autosave();
    end_frame(frame);
    rest_view_memory();
    pause_seconds(0.001);
}

static EditorExit run_editor() {
    editor_exit = EditorExit::none;
    history_key_repeat = {};
    while (editor_exit == EditorExit::none) {
        if (end_requested()) return EditorExit::escape;
        run_editor_frame();
    }
    return editor_exit;
}

// What the menu asked for: kept work restored (it then becomes the run's own
// set) or discarded. A restore that fails changes nothing.
static void act_on_menu_request(const MenuRequest& request) {
    if (request.kind == MenuRequest::none) return;
    if (request.kind == MenuRequest::restore_kept_work) {
        if (!restore_map_set(recovery_set_dir(request.set))) return;
        adopt_recovery_set(request.set);
        reset_brush();
    } else {
        remove_recovery_set(request.set);
    }
    kept_work_changed();
}

static void store_menu_sizes(const MenuSizes& sizes) {
    tile_width = sizes.tile_width;
    tile_height = sizes.tile_height;
    map_cols = sizes.map_cols;
    map_rows = sizes.map_rows;
}

// The image the chooser loaded becomes the tile-set. Every return makes the
// tile-set's magenta pixels transparent, chosen or not.
static void take_tileset_choice(const TilesetChoice& choice) {
    if (choice.image) {
        if (tileset_bitmap) al_destroy_bitmap(tileset_bitmap);
        tileset_bitmap = choice.image;
        map_document.tileset_name = choice.name;
    }
    if (tileset_bitmap) {
        al_convert_mask_to_alpha(tileset_bitmap, al_map_rgb(255, 0, 255));
        al_set_target_backbuffer(display);
    }
}

// Scroll offsets back to 0; the tile-size limits once more (a tile size below
// 20 keeps its floor of 8), for an image chosen in the very frame that left the menu; and, while no image is chosen, a
// one-tile tile-set of the tile size in (58, 88, 88).
static void leave_menu() {
    palette_scroll_x = palette_scroll_y = view_scroll_x = view_scroll_y = 0;
    view_step = view_step_1to1;
    const MenuSizes sizes = current_menu_sizes();
    store_menu_sizes(limit_tile_sizes(sizes, sizes, menu_shift_down(), al_get_bitmap_width(tileset_bitmap),
                                      al_get_bitmap_height(tileset_bitmap)));
    if (!tileset_chosen()) {
        replace_tileset_bitmap(tile_width, tile_height);
        al_set_target_bitmap(tileset_bitmap);
        al_clear_to_color(al_map_rgb(58, 88, 88));
    }
    al_set_target_backbuffer(display);
}

// Each menu frame: its input and what it asks (kept work restored or
// discarded, the sizes stepped), the frame up to the chooser button, the
// chooser when that is clicked (its click still counts for the rest of the
// frame), then the rest.
static void run_menu() {
    // While no image is chosen, only the placeholder's size is used: the tile
    // size steps within 20..100 (8..100 with Shift).
    if (!tileset_chosen() || !tileset_bitmap) replace_tileset_bitmap(100, 100);
    enter_menu_screen();
    for (;;) {
        if (end_requested()) break;
        const MenuRequest request = read_menu_input();
        command = request.hovered;
        act_on_menu_request(request);
        store_menu_sizes(read_menu_sizes(command));
        if (start_menu_frame(command)) take_tileset_choice(choose_tileset_file());
        if (!finish_menu_frame()) break;
    }
    leave_menu();
}

int run_program(ProgramStart start) {
    // A save cut short by a kill or a crash is finished or cleared first, so
    // the map set on disk is whole before anything reads it.
    recover_map_set();
    load_ui_text();
    // Nothing is loaded yet, so no image is chosen whatever line 30 of the
    // text table says (or when the table is missing or short).
    map_document.tileset_name = no_tileset_name;
    watch_end_signals();
    init_resources();
    clear_all_layers();
    start_recovery();
    bool menu_first = true;
    int status = 0;
    if (start == ProgramStart::map_set && earlier_recovery_sets().empty()) {
        if (!load_map_set_at_start()) {
            std::fprintf(stderr, "tarvilo: the map set here cannot be loaded; the editor does not start\n");
            note_program_ending();
            teardown();
            return 1;
        }
        menu_first = false;
        // The map is seen whole: its highest layer with a tile on the first page
        // is the active one, the layers under it drawn dimmed (Load keeps layer 1).
        active_layer = highest_layer_with_tile(1);
    }
    // However it ends, unsaved work is kept for the next run, or the editor
    // stays open and says why it cannot be (on a signal: stderr and status 1).
    // The signals' watcher leaves the program alone while it decides and keeps its work.
    const auto may_end = [&status] {
        note_program_ending(true);
        const bool end = may_end_with_unsaved_work(status);
        note_program_ending(end);
        return end;
    };
    for (;;) {
        if (end_requested()) {
            if (may_end()) break;
            menu_first = false;
        }
        end_map_step();
        if (menu_first) {
            const MapShape before_menu = current_map_shape();
            std::fill(std::begin(layer_hidden), std::end(layer_hidden), false);  // shown again on the menu
            run_menu();
            const MapShape after_menu = current_map_shape();
            if (!(after_menu == before_menu)) note_map_shape_changed();
            // A block of the old tile-set or tile size means nothing on the new one.
            if (after_menu.tileset_name != before_menu.tileset_name ||
                after_menu.tile_width != before_menu.tile_width || after_menu.tile_height != before_menu.tile_height)
                reset_brush();
        }
        menu_first = true;
        enter_editor();
        if (run_editor() == EditorExit::quit) {
            if (may_end()) break;
            menu_first = false;
            continue;
        }
        release_map_view_memory();  // the menu shows no map view
    }
    teardown();
    return status;
}
