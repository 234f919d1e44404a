// What happens to unsaved work when the program is asked to end, and the
// notices that keep the user told: never is work dropped without a word.
#include "commands/unsaved_work.h"

#include "core/editor_state.h"
#include "core/input.h"
#include "core/recovery.h"
#include "model/file_failure.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <cstdio>
#include <string>

static std::string box_cause;   // why the work could not be kept, while the box stands
static bool box_shown = false;  // asked once already: the next ask ends without the work
static int box_version = 0;

bool may_end_with_unsaved_work(int& status) {
    if (write_recovery_if_unsaved()) return true;
    const std::string cause = file_failure_cause().empty() ? "it could not be written" : file_failure_cause();
    if (end_signalled()) {
        std::fprintf(stderr, "tarvilo: the unsaved work could not be kept in %s (%s); it is lost\n",
                     ".tarvilo-recovery", cause.c_str());
        status = 1;
        return true;
    }
    if (box_shown) {
        std::fprintf(stderr, "tarvilo: ended without the unsaved work, which could not be kept (%s)\n", cause.c_str());
        return true;
    }
    box_shown = true;
    box_cause = cause;
    ++box_version;
    // A new press of ESC is needed to leave without the work: the one that asked is let go first.
    cancel_end_request();
    require_new_escape_press();
    wait_for_release();  // and Quit needs a new click
    return false;
}

void clear_unsaved_work_box() {
    if (!box_shown) return;
    box_shown = false;
    box_cause.clear();
    ++box_version;
}

int work_notices_version() { return box_version * 1000 + autosave_problem_version(); }

void draw_work_notices() {
    const std::string& autosave = autosave_problem();
    if (!autosave.empty()) al_draw_text(font_16, al_map_rgb(230, 40, 40), 8, 22, ALLEGRO_ALIGN_LEFT, autosave.c_str());
    if (!box_shown) return;
    const std::string first = "Unsaved work cannot be kept: " + box_cause;
    al_draw_filled_rectangle(100, 190, 700, 290, al_map_rgb(150, 20, 20));
    al_draw_rectangle(100, 190, 700, 290, al_map_rgb(180, 180, 180), 2);
    al_draw_text(font_16, al_map_rgb(230, 230, 230), 400, 202, ALLEGRO_ALIGN_CENTRE, first.c_str());
    al_draw_text(font_16, al_map_rgb(230, 230, 230), 400, 230, ALLEGRO_ALIGN_CENTRE,
                 "Save to keep it in the map files,");
    al_draw_text(font_16, al_map_rgb(230, 230, 230), 400, 256, ALLEGRO_ALIGN_CENTRE,
                 "or press ESC again to quit without it.");
}
