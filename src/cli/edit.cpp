// tarvilo edit: the checks before the editor starts straight on the map set
// of the working directory. Everything that would make Load refuse the set is
// found here, without a display, so that a refusal is a message and status 1
// and no window ever opens; main() then starts the editor, which loads the set.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"

#include "model/map_pages.h"
#include "model/map_set.h"
#include "model/recovery_set.h"

#include <iostream>

int run_edit() {
    prepare_for_editor(installed_share_dir());
    // Unsaved work of an earlier run comes first: the menu offers it.
    if (!list_recovery_sets().empty()) {
        std::cerr << "tarvilo: unsaved work of an earlier run is kept here; the editor starts on its menu, "
                     "which offers it (R restores it, D discards it)\n";
        return start_editor_on_menu;
    }
    MapSetReader reader;
    if (!open_map_set_safely_here(reader, "the editor does not start"))
        fail(
            "no map set here: map1.txt is missing; make one with tarvilo import, or start tarvilo here to "
            "begin a map");
    const std::string name = reader.tileset_name;
    const MapSize size = reader.size;
    const bool too_long = reader.name_line_too_long;
    close_map_set(reader);
    if (too_long) fail("map1.txt is not a map file: its first line is too long to name a tile-set");
    if (!map_size_holdable(size)) fail("map1.txt: its sizes cannot be held; run tarvilo check");
    if (names_tileset(name)) {
        Picture picture;
        if (!file_exists(name)) fail("the tile-set image " + in_quotes(name) + " that map1.txt names is missing");
        std::string fault;
        if (!load_tileset_picture(name, picture, &fault))
            fail("the tile-set image " + in_quotes(name) + " that map1.txt names " + fault);
    }
    return start_editor_on_map_set;
}
