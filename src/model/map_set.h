// The map set on disk: map1.txt, map2.txt and map3.txt replaced as one unit
// (model/set_replace.h), and read back in step. Plain file code over the
// grids, no display.
#pragma once

#include "model/map_document.h"
#include "model/map_format.h"
#include "model/set_replace.h"

#include <cstdint>
#include <string>
#include <vector>

extern const char* const map_file_names[3];       // "map1.txt", "map2.txt", "map3.txt"
extern const char* const map_temporary_names[3];  // where a save writes them first, when they are plain files

// Writes the map set into `dir`. Layer files whose layer has no tile above 0
// in the saved region are not written, and their old files are deleted with
// the rest of the set. Each of the three names that exists must be a regular
// file or a link to one: a link stays a link and its target gets the new
// content; a replaced file keeps its permission bits, and its owner and group
// where the process may set them (a hard link is broken, as by any save that
// renames). False, with the old map set in place byte for byte and nothing
// left behind, when a name is not such a file or anything fails; true when the
// whole new set is in place. What an interrupted save left is recovered first
// (a journal it cannot finish makes it fail). `sync`: the files and their directories are synced to the disk.
// With `remover` given, the old set's files are removed on its thread after
// the commit (see commit_set_replace), once a removal it still runs is done.
bool save_map_set(const std::string& tileset_name, const MapSize& size, const LayerGrid* const grids[3], bool sync,
                  const std::string& dir = ".", BackgroundRemoval* remover = nullptr);

// A file written together with the map files, in the same replacement: a
// failed or killed save leaves it as it was along with them. Its name must be
// one extra_file_name allows (model/set_replace.h).
struct SetExtraFile {
    std::string name;
    std::string bytes;
};
// save_map_set with extra files; the cause of a failure is noted (model/file_failure.h).
bool save_map_set(const MapDocument& map, bool sync, const std::vector<SetExtraFile>& extras,
                  const std::string& dir = ".", BackgroundRemoval* remover = nullptr);

// The identity of the map files as they are on disk: device, inode, size and
// modification time of each of the three (or that it is absent), to tell
// whether another program replaced them since they were loaded or saved.
struct MapSetIdentity {
    struct File {
        bool present = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified_seconds = 0, modified_nanoseconds = 0;
        bool operator==(const File&) const = default;
    };
    File files[3];
    bool operator==(const MapSetIdentity&) const = default;
};
MapSetIdentity map_set_identity(const std::string& dir = ".");

// The journal of the map set in `dir` judged (model/set_replace.h).
JournalVerdict judge_map_set_journal(const std::string& dir = ".");

// Finishes or clears away a save of the map set in `dir` that was cut short
// (killed, or the machine stopped): with its journal there, the renames it
// lists are completed and the new set stands; without one, the temporaries and
// backups it left are removed and the old set, which it never touched, stays.
// Either way the three files are then all old or all new and nothing else is
// left. Called when the editor starts and before it loads; cheap when there is
// nothing to do.
SaveRecovery recover_interrupted_save(const char* dir);

// The document's map set into `dir`, as save_map_set above; false also when its
// pages do not all lie inside the grids.
bool save_map_set(const MapDocument& map, bool sync, const std::string& dir = ".",
                  BackgroundRemoval* remover = nullptr);

// Whether `dir` holds the journal of an interrupted save, so that its map set
// may be half replaced until recover_interrupted_save runs. Changes nothing.
bool interrupted_save_pending(const char* dir);

// The three files of a map set as bytes; a layer file that is not there is not present.
struct MapSetBytes {
    std::string files[3];
    bool present[3] = {true, false, false};
};

// The bytes save_map_set would write, made in memory.
MapSetBytes map_set_bytes(const std::string& tileset_name, const MapSize& size, const LayerGrid* const grids[3]);
MapSetBytes map_set_bytes(const MapDocument& map);

// The first two lines of map1.txt, and the three files open for the cells.
struct MapSetReader {
    NumberSource files[3];
    bool open[3] = {false, false, false};
    bool in_memory = false;  // the sources read bytes given to open_map_set_bytes
    std::string dir = ".";   // where map2.txt and map3.txt are opened
    std::string tileset_name;
    bool name_line_too_long = false;  // line 1 is longer than max_name_line: not a map file
    MapSize size;
    // Set before opening, for a reader that checks the files: each open file
    // counts its lines, and the size line is read telling watch[0].
    MapReadWatch* watch[3] = {nullptr, nullptr, nullptr};
};
constexpr std::size_t max_name_line = 4096;

// Opens map1.txt in `dir` and reads its name line and size line; the size
// fields start as `current` so that a field missing from the file keeps its
// value. False when map1.txt cannot be opened or is not a regular file.
bool open_map_set(MapSetReader& reader, const MapSize& current, const std::string& dir = ".");
// The same over bytes in memory, which must stay until the reader is closed;
// map1 read as empty when it is not present.
void open_map_set_bytes(MapSetReader& reader, const MapSize& current, const MapSetBytes& bytes);
// Opens map2.txt and map3.txt beside map1.txt (either may be absent; from memory when opened
// from bytes), reads the cells of all three in step into the grids, and
// closes the files. Sizes that the grids cannot hold read nothing.
void read_map_set_cells(MapSetReader& reader, LayerGrid* const grids[3]);
// The whole opened set into `map`: its name line, its sizes and the cells of
// its pages (as read_map_set_cells reads them). Closes the reader.
void read_map_set(MapSetReader& reader, MapDocument& map);
void close_map_set(MapSetReader& reader);
// As read_map_set, but of the cells page `page` alone (read_layer_page); the
// other pages of `map` stay empty.
void read_map_set_page(MapSetReader& reader, int page, MapDocument& map);
// Opens map2.txt and map3.txt as read_map_set_cells does, for a reader that
// takes the cells page by page instead (read_page_slot on each open file, the
// three in step); close_map_set closes them.
void open_layer_files(MapSetReader& reader);

// How opening a map set safely ended.
struct SafeOpen {
    SaveRecovery recovery = SaveRecovery::nothing;  // what finishing an interrupted save did first
    std::string refusal;  // why the set is not read (a journal refused, left pending or not finished), else ""
    bool opened = false;  // map1.txt is open in the reader
};
// The one way to open a map set for reading: an interrupted save is finished
// first (when `finish` says so: the editor and the commands that write) or
// else must not be pending; a journal that is refused stops it with its
// reason; then map1.txt is opened as open_map_set opens it.
SafeOpen open_map_set_safely(MapSetReader& reader, const MapSize& current, const std::string& dir, bool finish);
