// The command line's dispatcher: the command words and their options through
// CLI11, the usage errors (status 2), the change into -C DIR, and the
// CommandError of a command turned into its message and status.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include <malloc.h>
#include <unistd.h>

#ifndef TARVILO_VERSION
// Stands in when the build defines no version; --version prints it.
#define TARVILO_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace {

// Paths named on the command line are taken from where the program was started, before -C.
std::string from_start(const std::string& path) {
    // An empty path means the option was not given and must stay empty, so that the command picks
    // its default name. Otherwise, started in /home/u, "out/../a.png" becomes "/home/u/a.png",
    // which still holds after the change of directory.
    return path.empty() ? path : fs::absolute(path).lexically_normal().string();
}

void enter_directory(const std::string& dir) {
    // No directory given: the command works where the program was started.
    if (dir.empty()) return;
    if (::chdir(dir.c_str()) != 0) fail("cannot enter the directory " + in_quotes(dir), 2);
}

}  // namespace

// Declares the options, parses them, checks what CLI11 cannot, then changes directory and runs one
// command. The option structs are locals that CLI11 keeps references to and fills during parse, so
// they have to live as long as `app`. The result is the exit status, or
// start_editor_in_maps_folder for the caller to act on.
int run_command_line(int argc, char** argv) {
    // Large blocks (a map file read whole, a layer's gids) are taken from the
    // heap and kept there when freed, so the next file's block reuses memory
    // already mapped instead of faulting in fresh pages for every file.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Free memory at the top of the heap goes back to the system only past 1 GiB (1 << 30), so a
    // freed block of 20 MiB stays mapped for the next file. Without this, raising the mmap
    // threshold alone would still let the heap shrink after each file.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    CLI::App app{
        "Tarvilo, a tile-map editor. With no arguments it starts the editor in the working directory;\n"
        "with --maps-folder in the maps folder; with edit on the map set there; with any other command word\n"
        "it works without a display.",
        "tarvilo"};
    app.set_version_flag("--version", std::string("tarvilo ") + TARVILO_VERSION);
    // No command word is let through here because --maps-folder stands alone; the test after
    // parsing refuses the other combinations.
    app.require_subcommand(0, 1);
    bool maps_folder = false;
    app.add_flag("--maps-folder", maps_folder,
                 "start the editor in the maps folder, $(xdg-user-dir DOCUMENTS)/Tarvilo, or "
                 "$XDG_DATA_HOME/tarvilo/maps when there is no documents folder; prepared as init prepares "
                 "a folder when it lacks the text table or the font");

    // One string serves every command that add_dir gives a -C, since at most one command word is
    // parsed.
    std::string dir;
    auto add_dir = [&dir](CLI::App* command) {
        command->add_option("-C,--directory", dir, "the map set's directory (default: the working directory)");
    };
    // Before the command word it means the same: the map set's directory (for init, the directory prepared).
    std::string global_dir;
    // Kept apart from `dir`, so that after parsing the command's own -C can be told from this one
    // and win over it.
    app.add_option("-C,--directory", global_dir,
                   "before the command word: the map set's directory, as the command word's own -C DIR (for init: "
                   "the directory prepared); diff and merge take their paths as given");

    CheckOptions check;
    CLI::App* check_app = app.add_subcommand("check", "report every problem of the map set, with file and line");
    add_dir(check_app);

    RenderOptions render;
    CLI::App* render_app = app.add_subcommand("render", "draw a page of the map set to a PNG file");
    add_dir(render_app);
    render_app->add_option("--page", render.page, "the page (default 1)")->check(CLI::Range(1, 99));
    render_app->add_option("--layers", render.layers, "layers drawn: 1, 2, 3, 1-2 or 1-3 (default 1-3)")
        ->check(CLI::IsMember({"1", "2", "3", "1-2", "1-3"}));
    render_app->add_flag("--view", render.view,
                         "the editor's map view of the whole page, the highest chosen layer active");
    // CLI::Range includes both ends, so 0 passes here although the help excludes it; the test
    // after parsing refuses it.
    render_app->add_option("--scale", render.scale, "shrink by this factor, 0 < F <= 1 (default 1)")
        ->check(CLI::Range(0.0, 1.0));
    render_app->add_option("-o,--output", render.output, "the PNG file (default: <tile-set>-page-NN.png)");

    ExportOptions exporting;
    CLI::App* export_app = app.add_subcommand("export", "write the map set as TMX, TMJ or CSV files");
    add_dir(export_app);
    export_app->add_option("format", exporting.format, "tmx, tmj or csv")
        ->required()
        ->check(CLI::IsMember({"tmx", "tmj", "csv"}));
    // Copied to exporting.page only when --page was given, so that leaving it out stays distinct
    // from every page number.
    int export_page = 0;
    export_app->add_option("--page", export_page, "only this page; -o then names the file")->check(CLI::Range(1, 99));
    export_app->add_option("-o,--output", exporting.output,
                           "the file (with --page) or the prefix of the files (default: the tile-set's name)");

    ImportOptions importing;
    CLI::App* import_app = app.add_subcommand("import", "build the map set from TMX or TMJ maps, one page each");
    add_dir(import_app);
    import_app->add_option("files", importing.files, "the maps, in page order")->required();
    import_app->add_flag("--force", importing.force, "replace an existing map set");
    // The delimiter splits one argument into several values: "ground,walls" gives two names, for
    // the editor's layers 1 and 2. A fourth name is a parse error.
    import_app
        ->add_option("--layers", importing.layers,
                     "one to three tile layers to take, by name, for the editor's layers 1, 2, 3 in order "
                     "(the rest stay empty): A[,B[,C]]; default: the visible tile layers")
        ->delimiter(',')
        ->expected(1, 3);
    // Four values, no fewer: "-4,0,20,15" means 20 columns and 15 rows starting at column -4, row
    // 0.
    import_app
        ->add_option("--region", importing.region,
                     "only this part of every map: COL,ROW,WIDTH,HEIGHT in the map's own cells (negative ones in an "
                     "infinite map, as its editor shows them); for maps larger than the editor holds")
        ->delimiter(',')
        ->expected(4);
    import_app->footer(
        "The editor holds tiles of 8 pixels and more on a side (the menu steps from 20 up; Shift held on "
        "an arrow steps below 20, down to 8); smaller tiles are refused.");

    CLI::App* edit_app = app.add_subcommand(
        "edit", "start the editor on the map set, loaded as Load loads it; the one command word that opens a window");
    add_dir(edit_app);
    edit_app->footer(
        "Status 1 with a message, and no window, when there is no map set, Load would refuse it, an interrupted "
        "save cannot be finished or there is no display. When unsaved work of an earlier run is kept there, the "
        "editor starts on its menu, which offers it. A folder without the text table or the font is prepared as "
        "init prepares one.");

    InitOptions init;
    // init has a string of its own because its directory is a plain argument and may have to be
    // created first. `dir` stays empty for init, so the shared enter_directory(dir) below does
    // nothing for it.
    std::string init_dir;
    CLI::App* init_app = app.add_subcommand("init", "prepare a directory for the editor: text table, font, samples");
    init_app->add_option("dir", init_dir, "the directory (default: the working directory)");
    bool init_git = false;
    init_app->add_flag("--git", init_git,
                       "instead: send the map files to tarvilo's git drivers, ignore the editor's own files, and "
                       "print the git config commands");

    TerrainOptions terrain;
    CLI::App* terrain_app = app.add_subcommand("terrain", "the terrain sets of the map set's tile-set");
    add_dir(terrain_app);
    terrain_app
        ->add_option("action", terrain.action,
                     "list: the sets, their terrains, tiles per terrain and the combinations missing; init: a "
                     "set made from a layout of the sheet (NAME --layout --at); check: the cells whose tile "
                     "disagrees with a neighbour, status 1 if any")
        ->required()
        ->check(CLI::IsMember({"list", "init", "check"}));
    terrain_app->add_option("name", terrain.name, "init: the new set's name");
    terrain_app->add_option("--layout", terrain.layout, "init: the layout of the sheet, corner16 or blob47")
        ->check(CLI::IsMember({"corner16", "blob47"}));
    // A tile number alone cannot show whether it was typed or is the default, so the checks below
    // ask for this option's count instead of its value.
    terrain_app->add_option("--at", terrain.at, "init: the tile at the layout's top-left corner");
    terrain_app->add_option("--terrains", terrain.terrains, "init: the two terrains' names, A,B")
        ->delimiter(',')
        ->expected(2);
    terrain_app->footer(
        "The terrain sets are kept beside the tile-set image, in <image>.terrain: one line per set, terrain and "
        "tile, sorted. The layouts are drawn in the README.");

    AutotileOptions autotile;
    CLI::App* autotile_app = app.add_subcommand(
        "autotile", "choose every terrain cell's tile again so that neighbours agree, and save the map set");
    add_dir(autotile_app);
    autotile_app->add_option("--page", autotile.page, "only this page (default: every page in use)")
        ->check(CLI::Range(1, 99));
    autotile_app->add_option("--layer", autotile.layer, "only this layer (default: all three)")
        ->check(CLI::Range(1, 3));
    autotile_app->add_option("--set", autotile.set, "only this terrain set (default: every set)");
    autotile_app->add_option("--from", autotile.from,
                             "a CSV of one terrain name per cell (an empty field: none) instead of the painted "
                             "tiles; one page (default 1) and layer (default 1)");
    autotile_app->footer(
        "Terrains are worked out from the tiles: a tile of a set claims the terrains of its corners and edges. A "
        "place the cells disagree on takes the terrain most of them give it, ties going to the later terrain of "
        "the set; from a CSV, where cells meet the later terrain wins. Empty cells and tiles of no set are never "
        "changed.");

    DiffOptions diffing;
    CLI::App* diff_app = app.add_subcommand(
        "diff", "compare two map sets or map files cell by cell; status 0 when equal, 1 when they differ");
    diff_app->add_option("sides", diffing.args, "OLD NEW: map-set directories or map files")->required();
    diff_app->add_flag("--cells", diffing.cells, "list each changed cell with its old and new tile");
    diff_app->add_option("--png", diffing.png, "also draw the new page with the changed cells outlined");
    diff_app->add_option("--page", diffing.page, "the page drawn (default: the first that differs)")
        ->check(CLI::Range(1, 99));
    diff_app->add_option("--scale", diffing.scale, "shrink the picture by this factor, 0 < F <= 1 (default 1)")
        ->check(CLI::Range(0.0, 1.0));

    MergeOptions merging;
    CLI::App* merge_app = app.add_subcommand(
        "merge", "merge one map file three ways, cell by cell, over OURS; status 0 when clean, 1 on conflicts");
    merge_app->add_option("files", merging.args, "BASE OURS THEIRS [PATH]: git's %O %A %B %P")->required();

    try {
        // The three handlers for help and version must come before the one for ParseError, which
        // is their base class and would otherwise catch them and turn a request for help into
        // status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Prints the help text and gives status 0.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Printed here and not through app.exit, which would return CLI11's own error codes
        // instead of the 2 that marks a usage error.
        std::cerr << "tarvilo: " << e.what() << "\n";
        std::cerr << "Run with --help for more information.\n";
        return 2;
    }

    // Exactly one of the two must be given. With "check" alone both sides are false, with
    // --maps-folder alone both are true, and either passes; both together or neither make the
    // sides differ and end with status 2.
    if (app.get_subcommands().empty() != maps_folder) {
        std::cerr << (maps_folder ? "tarvilo: --maps-folder starts the editor and takes no command word\n"
                                  : "tarvilo: a command word or --maps-folder is needed\n");
        std::cerr << "Run with --help for more information.\n";
        return 2;
    }
    // Returned before any command runs; the caller starts the editor on this value.
    if (maps_folder) return start_editor_in_maps_folder;

    try {
        if (!global_dir.empty()) {
            // diff and merge may name paths in two or more places, so a single directory has no
            // clear meaning for them and is refused rather than ignored.
            if (diff_app->parsed() || merge_app->parsed())
                fail(std::string(diff_app->parsed() ? "diff" : "merge") +
                         " takes its paths as given: -C DIR is for the command words that work on one map set",
                     2);
            // "-C maps init town" prepares maps/town, and "-C maps init" prepares maps itself. An
            // absolute directory after init replaces the first one, as the path operator / does.
            if (init_app->parsed())
                init_dir = init_dir.empty() ? global_dir : (fs::path(global_dir) / init_dir).string();
            else if (dir.empty())
                dir = global_dir;
        }
        if (export_app->parsed() && export_app->count("--page")) exporting.page = export_page;
        // Refuses the 0 that CLI::Range let through. Only the parsed command's scale is tested,
        // here for diff and next for render.
        if (diff_app->parsed() && (diffing.scale <= 0 || diffing.scale > 1))
            fail("--scale must lie above 0 and at most 1", 2);
        if (render_app->parsed() && (render.scale <= 0 || render.scale > 1))
            fail("--scale must lie above 0 and at most 1", 2);
        // These four must be made absolute before enter_directory, or they would be looked up
        // inside the map set's directory. Started in /home/u, "render -C maps -o a.png" writes
        // /home/u/a.png, not /home/u/maps/a.png.
        render.output = from_start(render.output);
        exporting.output = from_start(exporting.output);
        for (std::string& file : importing.files) file = from_start(file);
        autotile.from = from_start(autotile.from);
        // diff and merge run before the change of directory, so their paths, the --png file
        // included, need no from_start.
        if (diff_app->parsed()) return run_diff(diffing);
        if (merge_app->parsed()) return run_merge(merging);
        // From here on the working directory is the map set's, which is where the commands below
        // look for map1.txt. It may be entered only once: a relative `dir` would mean another
        // place the second time.
        enter_directory(dir);
        // At most one of these is parsed, so the order of the tests does not matter, apart from
        // init's --git form, which must come before plain init.
        if (check_app->parsed()) return run_check(check);
        if (render_app->parsed()) return run_render(render);
        if (export_app->parsed()) return run_export(exporting);
        if (import_app->parsed()) return run_import(importing);
        if (edit_app->parsed()) return run_edit();
        if (terrain_app->parsed()) {
            // True when anything that belongs to terrain init was typed, whatever its value.
            const bool for_init = !terrain.name.empty() || terrain_app->count("--layout") ||
                                  terrain_app->count("--at") || terrain_app->count("--terrains");
            // --terrains may be left out, the other three may not: "terrain init grass --layout
            // blob47" ends with status 2 because --at is absent.
            if (terrain.action == "init" &&
                (terrain.name.empty() || !terrain_app->count("--layout") || !terrain_app->count("--at")))
                fail("terrain init needs NAME --layout corner16|blob47 --at TILE", 2);
            // "terrain list --at 5" is refused, so that an option without effect does not pass
            // unnoticed.
            if (terrain.action != "init" && for_init)
                fail("a name, --layout, --at and --terrains go with terrain init only", 2);
            return run_terrain(terrain);
        }
        if (autotile_app->parsed()) return run_autotile(autotile);
        // The directory is handed over as typed; it is neither created nor entered here, unlike
        // for plain init below.
        if (init_app->parsed() && init_git) return run_init_git(init_dir);
        if (init_app->parsed()) {
            if (!init_dir.empty()) {
                std::error_code error;
                // The error code keeps this from throwing and is not looked at: when the directory
                // could not be made, enter_directory fails next and ends with its message and
                // status 2. A directory that exists already is no error.
                fs::create_directories(init_dir, error);
                enter_directory(init_dir);
            }
            init.share_dir = installed_share_dir();
            return run_init(init);
        }
    } catch (const CommandError& e) {
        // CommandError derives from std::runtime_error, so it has to be caught before
        // std::exception, or its own status would be lost and a usage error would end with 1
        // instead of 2.
        std::cerr << "tarvilo: " << e.what() << "\n";
        return e.status;
    } catch (const std::exception& e) {
        // What the libraries throw, such as a file system error from fs::absolute or a failed
        // allocation, counts as a problem with the input or files.
        std::cerr << "tarvilo: " << e.what() << "\n";
        return 1;
    }
    // Reached only when the parsed command word has no branch above; a new command needs both its
    // add_subcommand and a branch here, or it ends silently with status 2.
    return 2;
}
