// The command words of the command line. Each runs in the working directory
// (the dispatcher has changed into -C DIR and made the paths given on the
// command line absolute), reports on stderr, and returns its exit status or
// throws CommandError.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CheckOptions {};
int run_check(const CheckOptions& options);

struct RenderOptions {
    int page = 1;
    std::string layers = "1-3";  // 1, 2, 3, 1-2 or 1-3
    bool view = false;
    double scale = 1.0;
    std::string output;  // empty: <tile-set name>-page-NN.png here
};
int run_render(const RenderOptions& options);

struct ExportOptions {
    std::string format;  // tmx, tmj or csv
    std::optional<int> page;
    std::string output;  // a file with --page (tmx, tmj), a prefix otherwise
};
int run_export(const ExportOptions& options);

struct ImportOptions {
    std::vector<std::string> files;
    std::vector<std::string> layers;  // names of one to three tile layers, for editor layers 1, 2, 3 in order
    std::vector<int> region;          // empty, or COL, ROW, WIDTH, HEIGHT in every map's own cells
    bool force = false;
};
int run_import(const ImportOptions& options);

struct InitOptions {
    std::string share_dir;  // where the text table and the samples are installed
};
int run_init(const InitOptions& options);
// The working directory prepared as init prepares it when it lacks the text table or the font.
void prepare_for_editor(const std::string& share_dir);
// init --git: the map files sent to tarvilo's drivers and the editor's own files ignored in DIR.
int run_init_git(const std::string& dir);

struct DiffOptions {
    std::vector<std::string> args;  // OLD NEW, or the seven or nine arguments git gives an external diff
    bool cells = false;             // each changed cell instead of rectangles
    std::string png;                // also the new page with the changed cells outlined
    int page = 0;                   // the page drawn; 0: the first that differs
    double scale = 1.0;
};
int run_diff(const DiffOptions& options);

// tarvilo terrain list|init|check: the terrain sets of the map set's tile-set.
struct TerrainOptions {
    std::string action;                 // list, init or check
    std::string name;                   // init: the new set's name
    std::string layout;                 // init: corner16 or blob47
    int at = 0;                         // init: the tile of the layout's top-left corner
    std::vector<std::string> terrains;  // init: the two terrains' names
};
int run_terrain(const TerrainOptions& options);
// The notes of `map`'s terrain sets (cells that disagree with a neighbour, a
// terrain file that cannot be read), as tarvilo check prints them;
// `had_terrain` tells whether the tile-set has a terrain file.
struct MapDocument;
std::vector<std::string> terrain_notes(const MapDocument& map, bool& had_terrain);

// tarvilo autotile: every terrain cell's tile chosen again.
struct AutotileOptions {
    int page = 0;      // 0: every page in use
    int layer = 0;     // 0: every layer
    std::string set;   // empty: every set
    std::string from;  // a CSV of one terrain name per cell, instead of the painted tiles
};
int run_autotile(const AutotileOptions& options);

struct MergeOptions {
    std::vector<std::string> args;  // BASE OURS THEIRS [PATH], as git gives a merge driver
};
int run_merge(const MergeOptions& options);

// tarvilo edit: checks that the map set here can be loaded (the folder
// prepared first); start_editor_on_map_set when it can, start_editor_on_menu
// when unsaved work of an earlier run is kept here, which the menu offers.
int run_edit();

// Entry point for the program's arguments, when there are any: the exit
// status, or one of the three below when the arguments ask for the editor,
// which the caller then starts: in the maps folder (--maps-folder), on the
// map set of the working directory (edit), or on the menu there (edit, when
// kept work is to be offered).
int run_command_line(int argc, char** argv);
constexpr int start_editor_in_maps_folder = -1;
constexpr int start_editor_on_map_set = -2;
constexpr int start_editor_on_menu = -3;

// The directory the text table, the font and the sample tile-sets are taken from.
std::string installed_share_dir();
