// Undo and redo in the editor: an open step is ended first, the history writes
// the cells back, and the editor shows the page and layer of the step. Undoing
// or redoing a Load reads the tile-set image again from its file.
#include "commands/history_commands.h"

#include "commands/map_commands.h"
#include "core/conflicts.h"
#include "core/editor_state.h"
#include "core/map_history.h"
#include "core/tileset_image.h"
#include "views/map_view.h"

#include <allegro5/allegro.h>

// The tile-set named by the shape, read again from its file; the placeholder
// when it names none or the file is gone, as loading does.
static void restore_tileset(const std::string& name) {
    ALLEGRO_BITMAP* image = name == no_tileset_name ? nullptr : load_tileset_image(name);
    map_document.tileset_name = image ? name : std::string(no_tileset_name);
    if (!image) image = make_placeholder_tileset(tile_width, tile_height);
    if (!image) return;  // the old tile-set stays rather than none
    if (tileset_bitmap && tileset_bitmap != image) al_destroy_bitmap(tileset_bitmap);
    tileset_bitmap = image;
    tileset_cols = al_get_bitmap_width(tileset_bitmap) / tile_width;
    tileset_rows = al_get_bitmap_height(tileset_bitmap) / tile_height;
}

static void show_restored(const RestoredStep& restored) {
    page_count = restored.side.page_count;
    current_page = restored.side.place.page;
    active_layer = restored.side.place.layer;
    if (restored.shape) {
        tile_width = restored.shape->tile_width;
        tile_height = restored.shape->tile_height;
        map_cols = restored.shape->map_cols;
        map_rows = restored.shape->map_rows;
        restore_tileset(restored.shape->tileset_name);
    }
    render_map_view();
}

void undo_map_step() {
    end_map_step();
    if (std::optional<RestoredStep> restored = map_history().undo()) {
        conflict_step_undone(restored->serial);
        show_restored(*restored);
    }
}

void redo_map_step() {
    end_map_step();
    if (std::optional<RestoredStep> restored = map_history().redo()) {
        conflict_step_redone(restored->serial);
        show_restored(*restored);
    }
}
