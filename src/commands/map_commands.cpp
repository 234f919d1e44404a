// Save and Load: the map-set code writes and reads map1.txt to map3.txt; here
// the editor's state is handed to it or taken from it, with the checks that
// come before any change and the boxes that report the outcome.
#include "commands/map_commands.h"

#include "commands/unsaved_work.h"
#include "core/conflicts.h"
#include "core/editor_state.h"
#include "core/input.h"
#include "core/map_history.h"
#include "core/recovery.h"
#include "core/still_frames.h"
#include "core/tileset_image.h"
#include "model/file_failure.h"
#include "model/map_set.h"
#include "model/recovery_set.h"
#include "platform/platform.h"
#include "views/map_view.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <algorithm>

const char* const save_failed_fallback = "Save failed: old map kept";
const char* const bad_sizes_fallback = "Map file has bad sizes";
const char* const image_unreadable_fallback = "Tile-set cannot be read";
const char* const not_a_map_file_fallback = "map1.txt is not a map file";
const char* const recovery_unreadable_text = "Kept work cannot be read";

// The text of `entry`, or `fallback` when that line of the text table is empty.
static const char* box_text(int entry, const char* fallback) {
    return ui_text[entry].empty() ? fallback : ui_text[entry].c_str();
}

// How a box of these commands looks: its rectangle filled, a 2-pixel frame,
// and a second frame 5 pixels inside it on the confirmations.
struct BoxLook {
    float x1, y1, x2, y2;
    ALLEGRO_COLOR fill, frame;
    bool inner_frame;
};

// The box, then its lines of text: each centred on x at its own y, in its own colour.
struct BoxLine {
    float x, y;
    ALLEGRO_COLOR colour;
    const char* text;
};
static void draw_box(const BoxLook& look, std::initializer_list<BoxLine> lines) {
    al_draw_filled_rectangle(look.x1, look.y1, look.x2, look.y2, look.fill);
    al_draw_rectangle(look.x1, look.y1, look.x2, look.y2, look.frame, 2);
    if (look.inner_frame)
        al_draw_rectangle(look.x1 + 5, look.y1 + 5, look.x2 - 5, look.y2 - 5, al_map_rgb(90, 90, 90), 2);
    for (const BoxLine& line : lines)
        al_draw_text(font_20, line.colour, line.x, line.y, ALLEGRO_ALIGN_CENTRE, line.text);
}

static ALLEGRO_COLOR box_grey() { return al_map_rgb(180, 180, 180); }
static ALLEGRO_COLOR confirmation_text() { return al_map_rgb(60, 60, 60); }

// The red box of (250, 230) to (550, 270) with one line of text.
static void draw_red_box(const char* text) {
    draw_box({250, 230, 550, 270, al_map_rgb(150, 20, 20), box_grey(), false}, {{400, 238, box_grey(), text}});
}

// The text sits at x = 404 although the box is centred on 400.
static void draw_save_confirmation() {
    draw_box({300, 230, 500, 270, al_map_rgb(200, 200, 200), al_map_rgb(20, 20, 20), true},
             {{404, 238, confirmation_text(), ui_text[text_map_saved].c_str()}});
}

// What opening the set safely did, on standard error: a save it finished or
// cleared away, or why the set is not read.
static void tell_safe_open(const SafeOpen& open) {
    if (open.recovery == SaveRecovery::finished)
        std::fprintf(stderr, "tarvilo: finished an interrupted save of map1.txt to map3.txt\n");
    if (open.recovery == SaveRecovery::cleaned)
        std::fprintf(stderr,
                     "tarvilo: removed what an interrupted save left; the map set is the one saved before it\n");
    if (!open.refusal.empty()) std::fprintf(stderr, "tarvilo: %s\n", open.refusal.c_str());
}

void recover_map_set() {
    MapSetReader reader;
    const SafeOpen open = open_map_set_safely(reader, map_document.size, ".", true);
    if (open.opened) close_map_set(reader);
    tell_safe_open(open);
    remember_map_files();
}

// The red box of a failed save with its cause in yellow under the text; as
// wide as the cause needs, and at least as the box of a missing image.
static void draw_save_failed_box(const char* text, const std::string& cause) {
    const float half = std::max(150.0f, al_get_text_width(font_20, cause.c_str()) / 2.0f + 12);
    draw_box({400 - half, 230, 400 + half, 290, al_map_rgb(150, 20, 20), box_grey(), false},
             {{400, 236, box_grey(), text}, {400, 260, al_map_rgb(220, 220, 20), cause.c_str()}});
}

// A set that is not read because of its journal: why, in two lines (stderr has the whole of it).
static void draw_journal_box(const SafeOpen& open) {
    const bool refused = open.refusal.find("is no save's") != std::string::npos;
    draw_box({200, 220, 600, 280, al_map_rgb(150, 20, 20), box_grey(), false},
             {{400, 226, box_grey(), refused ? "The journal .tarvilo-save is no save's:" : "An interrupted save"},
              {400, 250, al_map_rgb(220, 220, 20),
               refused ? "move it away to load the map" : "cannot be finished: the map is not loaded"}});
}

// The map files as this run last loaded, saved or found them, to tell whether
// another program (a second editor, an import) replaced them since.
static MapSetIdentity known_map_files;
static bool told_files_changed = false;  // the box was shown: the next Save replaces them

void remember_map_files() {
    known_map_files = map_set_identity();
    told_files_changed = false;
}

// Whether a map file on disk is not the one this run knows: one that is gone
// costs nothing when replaced, one that is new or another file would be lost.
static bool map_files_replaced_since_known() {
    const MapSetIdentity now = map_set_identity();
    for (int layer = 0; layer < 3; ++layer)
        if (now.files[layer].present && !(now.files[layer] == known_map_files.files[layer])) return true;
    return false;
}

// The box of map files changed on disk: the message, and under it what to do.
static void draw_changed_box() {
    draw_box({200, 220, 600, 300, al_map_rgb(150, 20, 20), box_grey(), false},
             {{400, 228, box_grey(), "Map files changed on disk since loaded"},
              {400, 252, al_map_rgb(220, 220, 20), "Save again to replace them,"},
              {400, 274, al_map_rgb(220, 220, 20), "or Load to see the other version"}});
}

// A failed save shows the red box in place of the confirmation, with the same
// flip, pause and release wait, so it is tried once per click. Map files that
// another program replaced since this run loaded or saved them are not
// replaced at the first try: a box says so, and Save again replaces them.
void save_map() {
    end_map_step();  // a stroke still held is part of what is saved
    if (!told_files_changed && map_files_replaced_since_known()) {
        told_files_changed = true;
        draw_changed_box();
        forget_shown_frame();
        show_frame();
        pause_seconds(0.5);
        wait_for_release();
        return;
    }
    // The old set's files are removed while the confirmation is on the screen.
    BackgroundRemoval old_files;
    const bool saved = save_map_set(map_document, true, ".", &old_files);
    if (saved) {
        remember_map_files();
        note_map_saved();
        drop_recovery_set();
        clear_unsaved_work_box();
        const bool outlined = !conflict_cells.empty();
        write_conflicts_after_save();     // those still open, with the saved files' records
        if (outlined) render_map_view();  // without the outlines of those settled
        draw_save_confirmation();
    } else if (!file_failure_cause().empty()) {
        draw_save_failed_box(box_text(text_save_failed, save_failed_fallback), file_failure_cause());
    } else {
        draw_red_box(box_text(text_save_failed, save_failed_fallback));
    }
    forget_shown_frame();
    show_frame();
    pause_seconds(0.5);
    old_files.wait();
    wait_for_release();
}
// The image-missing box: the message, and under it the file name in yellow.
static void draw_image_box(const char* text, const std::string& name) {
    draw_box({250, 230, 550, 290, al_map_rgb(150, 20, 20), box_grey(), false},
             {{400, 236, box_grey(), text}, {400, 260, al_map_rgb(220, 220, 20), name.c_str()}});
}

static void draw_load_confirmation(int pages) {
    const std::string text = ui_text[text_map_loaded] + "  " + std::to_string(pages) + " ";
    draw_box({250, 230, 550, 270, al_map_rgb(160, 200, 200), al_map_rgb(20, 20, 20), true},
             {{400, 238, confirmation_text(), text.c_str()}});
}

ALLEGRO_BITMAP* make_placeholder_tileset(int width, int height) {
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(width, height);
    if (!bitmap) return nullptr;
    al_set_target_bitmap(bitmap);
    al_clear_to_color(al_map_rgb(58, 88, 88));
    al_set_target_backbuffer(display);
    return bitmap;
}

// The image missing, or one that cannot be decoded: the box, and nothing of the
// map changes, its tile-set name included, so that a later Save still names the
// image in use.
static void refuse_image(const char* text, const std::string& name) { draw_image_box(text, name); }

// The new tile-set of the map being loaded, or null (box drawn) when it cannot be had.
static ALLEGRO_BITMAP* load_tileset(const MapSetReader& reader) {
    const std::string& name = reader.tileset_name;
    if (name == no_tileset_name) {
        ALLEGRO_BITMAP* placeholder = make_placeholder_tileset(reader.size.tile_width, reader.size.tile_height);
        if (!placeholder) draw_red_box(box_text(text_bad_sizes, bad_sizes_fallback));
        return placeholder;
    }
    ImageLoad outcome;
    ALLEGRO_BITMAP* image = load_tileset_image(name, &outcome);
    if (outcome == ImageLoad::missing) refuse_image(ui_text[text_image_missing].c_str(), name);
    if (outcome == ImageLoad::undecodable)
        refuse_image(box_text(text_image_unreadable, image_unreadable_fallback), name);
    return image;
}

// The tile-set of the map being read; the name, sizes and cells come with the read itself.
static void take_tileset(const MapSetReader& reader, ALLEGRO_BITMAP* tileset) {
    ui_text[text_map_title] = reader.tileset_name;
    if (reader.tileset_name == no_tileset_name) palette_scale = 1.0f;
    // Nothing else holds the replaced tile-set, so it goes rather than leaking a bitmap per load.
    if (tileset_bitmap && tileset_bitmap != tileset) al_destroy_bitmap(tileset_bitmap);
    tileset_bitmap = tileset;
}

// The cells, sizes and tile-set of an opened map set into the editor, or a red
// box and no change. The red boxes are neither flipped nor waited for: they
// show with the frame's own flip, and stay while the button is held because loading repeats.
static bool load_opened_map(MapSetReader& reader, bool announce = true) {
    if (reader.name_line_too_long) {
        close_map_set(reader);
        draw_red_box(box_text(text_not_a_map_file, not_a_map_file_fallback));
        return false;
    }
    if (!map_size_holdable(reader.size)) {
        close_map_set(reader);
        draw_red_box(box_text(text_bad_sizes, bad_sizes_fallback));
        return false;
    }
    ALLEGRO_BITMAP* tileset = load_tileset(reader);
    if (!tileset) {
        close_map_set(reader);
        return false;
    }
    // One step: the cells of the pages read, the page count, the sizes and the tile-set.
    begin_load_step();
    for (int layer = 1; layer <= 3; ++layer) keep_map_cells(layer, page_cells, reader.size.pages * page_cells);
    take_tileset(reader, tileset);
    read_map_set(reader, map_document);
    tileset_cols = al_get_bitmap_width(tileset_bitmap) / tile_width;
    tileset_rows = al_get_bitmap_height(tileset_bitmap) / tile_height;
    if (announce) {
        draw_load_confirmation(page_count - 1);
        forget_shown_frame();
        show_frame();
        pause_seconds(0.5);
    }
    current_page = 1;
    active_layer = 1;
    end_load_step();
    return true;
}

void load_map() {
    // A set whose interrupted save cannot be finished may be half old, half new: it is not read.
    MapSetReader reader;
    const SafeOpen open = open_map_set_safely(reader, map_document.size, ".", true);
    tell_safe_open(open);
    if (!open.refusal.empty()) {
        draw_journal_box(open);
        return;
    }
    if (!open.opened) {
        draw_red_box(ui_text[text_map1_missing].c_str());
        return;
    }
    if (!load_opened_map(reader)) return;
    remember_map_files();
    note_map_saved();
    read_conflict_cells();
    wait_for_release();
}

bool load_map_set_at_start() {
    MapSetReader reader;
    const SafeOpen open = open_map_set_safely(reader, map_document.size, ".", true);
    tell_safe_open(open);
    if (!open.opened) return false;
    if (!load_opened_map(reader, false)) return false;
    remember_map_files();
    note_map_saved();
    read_conflict_cells();
    return true;
}

// Unlike Load, a box of a set that cannot be restored is shown for a while:
// the key that asked for it is let go at once.
bool restore_map_set(const std::string& dir) {
    MapSetReader reader;
    // A set whose autosave was cut short is finished or cleaned like the user's own.
    const SafeOpen open = open_map_set_safely(reader, map_document.size, dir, true);
    if (!open.refusal.empty()) std::fprintf(stderr, "tarvilo: %s\n", open.refusal.c_str());
    bool loaded = false;
    if (open.opened) {
        loaded = load_opened_map(reader);
    } else {
        draw_red_box(recovery_unreadable_text);
    }
    if (!loaded) {
        forget_shown_frame();
        show_frame();
        pause_seconds(1.5);
        return false;
    }
    // The work is still not in the user's files, whose identity is now the one on disk.
    remember_map_files();
    note_map_shape_changed();
    wait_for_release();
    return true;
}
