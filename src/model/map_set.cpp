// The map set on disk: saving through temporaries replaced by rename, so a
// failed save never costs the previous map set, and reading the three files.
#include "model/map_set.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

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

// Puts a finished temporary in place of `name`. An existing file is swapped
// with it atomically, so the name always holds a whole file, and the old one
// (now under the temporary's name) is removed. The swap also spares the disk
// the forced write-out that some file systems start when a rename replaces a
// file: the save syncs its files itself when asked to.
static bool put_in_place(const char* temporary, const char* name) {
    if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_EXCHANGE) == 0) return ::unlink(temporary) == 0;
    return std::rename(temporary, name) == 0;  // no old file, or a file system that cannot swap
}

static void remove_temporaries() {
    for (const char* name : map_temporary_names) ::unlink(name);
}

static void sync_working_directory() {
    int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool save_map_set(const std::string& tileset_name, const MapSize& size, const LayerGrid* const grids[3], bool sync) {
    // The buffer stays for later saves: a fresh one would cost a page fault
    // for every 4 kB of it on each save.
    static OutFile out;
    LayerTallies tallies;
    bool written = create_out_file(out, map_temporary_names[0]) && write_map1(out, tileset_name, size, grids, tallies, sync);
    const bool layer_written[3] = {true, tallies.layer2, tallies.layer3};
    for (int layer = 1; layer < 3 && written; ++layer)
        if (layer_written[layer])
            written = create_out_file(out, map_temporary_names[layer]) &&
                      write_layer_file(out, size, *grids[layer], sync);
    if (!written) {
        abandon_out_file(out);
        remove_temporaries();
        return false;
    }
    // map1.txt goes in last, so that until then the old map1.txt still has its old layer files.
    for (int layer : {1, 2, 0}) {
        if (!layer_written[layer]) continue;
        if (!put_in_place(map_temporary_names[layer], map_file_names[layer])) {
            remove_temporaries();
            return false;
        }
    }
    // Only now that the new map1.txt is in place may the old layer files go.
    for (int layer = 1; layer < 3; ++layer)
        if (!layer_written[layer]) std::remove(map_file_names[layer]);
    if (sync) sync_working_directory();
    return true;
}

MapSetBytes map_set_bytes(const std::string& tileset_name, const MapSize& size, const LayerGrid* const grids[3]) {
    MapSetBytes set;
    static OutFile out;  // its buffer stays, as the save's does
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
    reader.tileset_name = read_line(reader.files[0], max_name_line, &reader.name_line_too_long);
    if (!reader.name_line_too_long) read_size_line(reader.files[0], reader.size);
}

bool open_map_set(MapSetReader& reader, const MapSize& current) {
    reader.in_memory = false;
    reader.open[0] = open_number_source(reader.files[0], map_file_names[0]);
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

void read_map_set_cells(MapSetReader& reader, LayerGrid* const grids[3]) {
    if (!reader.in_memory)
        for (int layer = 1; layer < 3; ++layer)
            reader.open[layer] = open_number_source(reader.files[layer], map_file_names[layer]);
    NumberSource* sources[3];
    for (int layer = 0; layer < 3; ++layer) sources[layer] = reader.open[layer] ? &reader.files[layer] : nullptr;
    if (map_size_holdable(reader.size)) read_layer_pages(sources, grids, reader.size);
    close_map_set(reader);
}

void close_map_set(MapSetReader& reader) {
    for (int layer = 0; layer < 3; ++layer) {
        if (reader.open[layer]) close_number_source(reader.files[layer]);
        reader.open[layer] = false;
    }
}
