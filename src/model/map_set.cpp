// The map set on disk: saving as one unit through the set replacement, so a
// failed or interrupted save never costs the previous map set, and reading the
// three files.
#include "model/map_set.h"

#include "model/file_calls.h"
#include "model/file_failure.h"

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

const char* const map_file_names[3] = {"map1.txt", "map2.txt", "map3.txt"};
const char* const map_temporary_names[3] = {"map1.txt.saving", "map2.txt.saving", "map3.txt.saving"};

// map1.txt into `out`, already created: the name line, the size line and layer 1.
static bool write_map1(OutFile& out, const std::string& tileset_name, const MapSize& size,
                       const LayerGrid* const grids[3], LayerTallies& tallies, bool sync) {
    put_bytes(out, tileset_name.data(), tileset_name.size());
    put_bytes(out, "\r\n", 2);
    std::string sizes = size_line(size);
    put_bytes(out, sizes.data(), sizes.size());
    write_page_blocks(out, *grids[0], size, grids[1], grids[2], &tallies);
    return finish_out_file(out, sync);
}

static bool write_layer_file(OutFile& out, const MapSize& size, const LayerGrid& grid, bool sync) {
    write_page_blocks(out, grid, size);
    return finish_out_file(out, sync);
}

// Smaller map sets are written one file after the other: a thread costs more than it saves.
constexpr long long threaded_save_cells = 1 << 20;

static std::vector<std::string> map_set_names() { return {map_file_names[0], map_file_names[1], map_file_names[2]}; }

SaveRecovery recover_interrupted_save(const char* dir) { return recover_set_replace(dir, map_set_names()); }

bool interrupted_save_pending(const char* dir) { return set_replace_pending(dir); }

// The map files and the extra ones into `dir` as one replacement.
static bool save_set_files(const std::string& tileset_name, const MapSize& size, const LayerGrid* const grids[3],
                           bool sync, const std::string& dir, const std::vector<SetExtraFile>& extras,
                           BackgroundRemoval* remover) {
    if (remover) remover->wait();  // the files of the save before keep no room this one needs
    // What an earlier save left is finished or cleared first; a journal that
    // cannot be finished stops every save until it is looked at.
    if (recover_set_replace(dir, map_set_names()) == SaveRecovery::failed) return false;
    std::vector<std::string> names = map_set_names();
    for (const SetExtraFile& extra : extras) {
        // Only what a journal may name, so that recovery can finish it.
        if (!extra_file_name(extra.name)) {
            note_file_problem(extra.name + " cannot be written with the map set");
            return false;
        }
        names.push_back(extra.name);
    }
    SetReplace set;
    if (!prepare_set_replace(set, dir, names, sync)) return false;
    // An extra file is replaced as a plain file of the directory, never through a link.
    for (const SetExtraFile& extra : extras) {
        struct stat status;
        if (::lstat((dir + "/" + extra.name).c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            note_file_problem(extra.name + " is a symbolic link");
            return false;
        }
    }
    // Each save has writers of its own, so that saves may run side by side
    // (an autosave beside the user's own); a 1 MB buffer costs well under a
    // millisecond to make against the hundreds that a large set takes to write.
    OutFile outs[3];
    OutFile& out = outs[0];
    LayerTallies tallies;
    bool layer_written[3] = {true, false, false};
    bool written = false;
    const long long region = static_cast<long long>(size.map_rows) * size.map_cols * size.pages;
    if (region < threaded_save_cells || !map_region_addressable(size)) {
        // One file after the other, through one writer: map1.txt's pass tells
        // whether the other two are written.
        written =
            create_member_temporary(set.members[0], out) && write_map1(out, tileset_name, size, grids, tallies, sync);
        layer_written[1] = tallies.layer2;
        layer_written[2] = tallies.layer3;
        for (int layer = 1; layer < 3 && written; ++layer)
            if (layer_written[layer])
                written = create_member_temporary(set.members[layer], out) &&
                          write_layer_file(out, size, *grids[layer], sync);
    } else {
        // The three side by side, map2.txt and map3.txt each on a thread of its
        // own that tells while it writes whether its layer has a tile above 0;
        // a file whose layer has none is dropped again. A layer with no cell
        // written in its pages has none, and is not written at all.
        bool ok[3] = {false, true, true};
        std::thread helpers[3];
        auto write_other = [&](int layer) {
            LayerTallies own;
            ok[layer] = create_member_temporary(set.members[layer], outs[layer]);
            outs[layer].write_back_early = sync;
            if (ok[layer]) write_page_blocks(outs[layer], *grids[layer], size, grids[layer], nullptr, &own);
            ok[layer] = finish_out_file(outs[layer], sync) && ok[layer];
            layer_written[layer] = own.layer2;
        };
        for (int layer = 1; layer < 3; ++layer) {
            if (!cells_written(*grids[layer], page_cells, size.pages * page_cells)) continue;
            try {
                helpers[layer] = std::thread(write_other, layer);
            } catch (const std::system_error&) {
                write_other(layer);
            }
        }
        ok[0] = create_member_temporary(set.members[0], outs[0]);
        outs[0].write_back_early = sync;
        const LayerGrid* const map1_only[3] = {grids[0], nullptr, nullptr};
        ok[0] = ok[0] && write_map1(outs[0], tileset_name, size, map1_only, tallies, sync);
        for (std::thread& helper : helpers)
            if (helper.joinable()) helper.join();
        written = ok[0] && ok[1] && ok[2];
        for (int layer = 1; layer < 3; ++layer)
            if (!layer_written[layer]) file_calls.unlink(temporary_path(set.members[layer]).c_str());
    }
    for (std::size_t i = 0; i < extras.size() && written; ++i) {
        SetMember& member = set.members[3 + i];
        written = create_member_temporary(member, out);
        if (written) put_bytes(out, extras[i].bytes.data(), extras[i].bytes.size());
        written = written && finish_out_file(out, sync);
        member.replaced = true;
    }
    if (!written) {
        for (OutFile& each : outs) abandon_out_file(each);
        abandon_set_replace(set);
        return false;
    }
    for (int layer = 0; layer < 3; ++layer) set.members[layer].replaced = layer_written[layer];
    if (!remover) return commit_set_replace(set);
    PendingRemoval later;
    if (!commit_set_replace(set, &later)) return false;
    remover->start(std::move(later));
    return true;
}

bool save_map_set(const std::string& tileset_name, const MapSize& size, const LayerGrid* const grids[3], bool sync,
                  const std::string& dir, BackgroundRemoval* remover) {
    begin_file_operation();
    return save_set_files(tileset_name, size, grids, sync, dir, {}, remover);
}

// The three grids of a document, as the writers take them.
struct DocumentGrids {
    const LayerGrid* grids[3];
    explicit DocumentGrids(const MapDocument& map) : grids{&map.layers[0], &map.layers[1], &map.layers[2]} {}
};

bool save_map_set(const MapDocument& map, bool sync, const std::string& dir, BackgroundRemoval* remover) {
    return save_map_set(map, sync, {}, dir, remover);
}

bool save_map_set(const MapDocument& map, bool sync, const std::vector<SetExtraFile>& extras, const std::string& dir,
                  BackgroundRemoval* remover) {
    begin_file_operation();
    if (!map_region_addressable(map.size)) {
        note_file_problem("the map's pages do not lie inside the grids");
        return false;
    }
    return save_set_files(map.tileset_name, map.size, DocumentGrids(map).grids, sync, dir, extras, remover);
}

MapSetIdentity map_set_identity(const std::string& dir) {
    MapSetIdentity identity;
    for (int layer = 0; layer < 3; ++layer) {
        const std::string path = dir == "." ? map_file_names[layer] : dir + "/" + map_file_names[layer];
        struct stat status;
        MapSetIdentity::File& file = identity.files[layer];
        if (::stat(path.c_str(), &status) != 0) continue;
        file.present = true;
        file.device = status.st_dev;
        file.inode = status.st_ino;
        file.size = status.st_size;
        file.modified_seconds = status.st_mtim.tv_sec;
        file.modified_nanoseconds = status.st_mtim.tv_nsec;
    }
    return identity;
}

JournalVerdict judge_map_set_journal(const std::string& dir) { return judge_save_journal(dir, map_set_names()); }

SafeOpen open_map_set_safely(MapSetReader& reader, const MapSize& current, const std::string& dir, bool finish) {
    SafeOpen result;
    const std::string journal = (dir == "." ? std::string() : dir + "/") + save_journal_name;
    const JournalVerdict verdict = judge_map_set_journal(dir);
    if (verdict.state == JournalState::refused) {
        result.refusal = "the journal " + journal + " is no save's (" + verdict.problem +
                         "); nothing was changed: move it away to use the map set";
        return result;
    }
    if (finish) {
        begin_file_operation();
        result.recovery = recover_set_replace(dir, map_set_names());
        if (result.recovery == SaveRecovery::failed) {
            result.refusal = "an interrupted save left its journal " + journal + ", which cannot be finished" +
                             file_failure_suffix() + "; the map set may be part old, part new";
            return result;
        }
    } else if (verdict.state == JournalState::pending) {
        result.refusal = "an interrupted save left its journal " + journal +
                         ": the map set may be part old, part new; open it in the editor (or import over it) to "
                         "finish the save";
        return result;
    }
    result.opened = open_map_set(reader, current, dir);
    return result;
}

MapSetBytes map_set_bytes(const MapDocument& map) {
    return map_set_bytes(map.tileset_name, map.size, DocumentGrids(map).grids);
}

MapSetBytes map_set_bytes(const std::string& tileset_name, const MapSize& size, const LayerGrid* const grids[3]) {
    MapSetBytes set;
    OutFile out;
    LayerTallies tallies;
    create_memory_out(out, set.files[0]);
    write_map1(out, tileset_name, size, grids, tallies, false);
    set.present[1] = tallies.layer2;
    set.present[2] = tallies.layer3;
    for (int layer = 1; layer < 3; ++layer) {
        if (!set.present[layer]) continue;
        create_memory_out(out, set.files[layer]);
        write_layer_file(out, size, *grids[layer], false);
    }
    return set;
}

// The name line and the size line of map1, whose source is open.
static void read_heading(MapSetReader& reader, const MapSize& current) {
    reader.size = current;
    if (reader.watch[0]) count_source_lines(reader.files[0]);
    reader.tileset_name = read_line(reader.files[0], max_name_line, &reader.name_line_too_long);
    if (reader.name_line_too_long) return;
    if (reader.watch[0])
        read_size_line(reader.files[0], reader.size, *reader.watch[0]);
    else
        read_size_line(reader.files[0], reader.size);
}

// A map file's name in `dir`, as it is given when that is the working directory.
static std::string map_file_path(const std::string& dir, int layer) {
    return dir == "." ? map_file_names[layer] : dir + "/" + map_file_names[layer];
}

bool open_map_set(MapSetReader& reader, const MapSize& current, const std::string& dir) {
    reader.in_memory = false;
    reader.dir = dir;
    reader.open[0] = open_number_source(reader.files[0], map_file_path(dir, 0).c_str());
    if (!reader.open[0]) return false;
    read_heading(reader, current);
    return true;
}

void open_map_set_bytes(MapSetReader& reader, const MapSize& current, const MapSetBytes& bytes) {
    reader.in_memory = true;
    for (int layer = 0; layer < 3; ++layer) {
        reader.open[layer] = bytes.present[layer];
        if (bytes.present[layer])
            use_memory_source(reader.files[layer], bytes.files[layer].data(), bytes.files[layer].size());
    }
    if (!reader.open[0]) use_memory_source(reader.files[0], "", 0);
    reader.open[0] = true;
    read_heading(reader, current);
}

void open_layer_files(MapSetReader& reader) {
    if (!reader.in_memory)
        for (int layer = 1; layer < 3; ++layer)
            reader.open[layer] = open_number_source(reader.files[layer], map_file_path(reader.dir, layer).c_str());
    for (int layer = 1; layer < 3; ++layer)
        if (reader.open[layer] && reader.watch[layer]) count_source_lines(reader.files[layer]);
}

void read_map_set_cells(MapSetReader& reader, LayerGrid* const grids[3]) {
    open_layer_files(reader);
    NumberSource* sources[3];
    for (int layer = 0; layer < 3; ++layer) sources[layer] = reader.open[layer] ? &reader.files[layer] : nullptr;
    if (map_size_holdable(reader.size)) read_layer_pages(sources, grids, reader.size);
    close_map_set(reader);
}

void read_map_set(MapSetReader& reader, MapDocument& map) {
    map.tileset_name = reader.tileset_name;
    map.size = reader.size;
    LayerGrid* const grids[3] = {&map.layers[0], &map.layers[1], &map.layers[2]};
    read_map_set_cells(reader, grids);
}

void read_map_set_page(MapSetReader& reader, int page, MapDocument& map) {
    map.tileset_name = reader.tileset_name;
    map.size = reader.size;
    LayerGrid* const grids[3] = {&map.layers[0], &map.layers[1], &map.layers[2]};
    open_layer_files(reader);
    NumberSource* sources[3];
    for (int layer = 0; layer < 3; ++layer) sources[layer] = reader.open[layer] ? &reader.files[layer] : nullptr;
    read_layer_page(sources, grids, reader.size, page);
    close_map_set(reader);
}

void close_map_set(MapSetReader& reader) {
    for (int layer = 0; layer < 3; ++layer) {
        if (reader.open[layer]) close_number_source(reader.files[layer]);
        reader.open[layer] = false;
    }
}
