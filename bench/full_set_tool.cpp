// A helper of bench/cli_bench.sh, not a benchmark of its own: writes the full
// map set (99 pages of 200 x 1000 cells, three layers, tiles 0..1023 of a
// 1024 x 1024 tile-set of 32 px tiles) with the editor's save, or reads it with
// its load, and prints the seconds that took, so the script can set the command
// line's export and import against them in the same run.
//   full_set_tool save DIR     writes DIR/map1.txt..map3.txt and DIR/tiles1024.png
//   full_set_tool load DIR     reads them back
//   full_set_tool tall DIR     one page of 200 columns x 1000 rows of 20 px tiles (tiles20.png must be there)
//   full_set_tool paint DIR    reads the set in DIR, paints a 30 x 40 block of layer 2 on page 50 and saves it
//   full_set_tool resave DIR [sync]   reads the set in DIR and saves it over itself as the editor's Save does
//                              (with sync: synced to the disk), the old set's files removed after the commit;
//                              prints the seconds the save took, the removal after it not counted
#include "core/editor_state.h"
#include "model/map_set.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include <unistd.h>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void fill(const MapSize& size, int tiles) {
    std::mt19937 random(11);
    LayerGrid* grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
    for (LayerGrid* grid : grids)
        for (int page = 1; page <= size.pages; ++page)
            for (int row = 0; row < size.map_rows; ++row)
                for (int col = 0; col < size.map_cols; ++col) {
                    int v = static_cast<int>(random() % (tiles + 1)) - 1;
                    set_cell(*grid, cell_index(page, row, col), v);
                }
}

bool write_tileset(const char* name, int side) {
    if (!al_init() || !al_init_image_addon()) return false;
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(side, side);
    al_set_target_bitmap(bitmap);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) al_put_pixel(x, y, al_map_rgb(x % 256, y % 256, (x ^ y) % 256));
    bool saved = al_save_bitmap(name, bitmap);
    al_destroy_bitmap(bitmap);
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    const bool resave = argc >= 3 && std::strcmp(argv[1], "resave") == 0;
    if ((argc != 3 && !(resave && argc == 4)) || ::chdir(argv[2]) != 0) {
        std::fprintf(stderr, "usage: full_set_tool save|load|tall|paint DIR, full_set_tool resave DIR [sync]\n");
        return 2;
    }
    const LayerGrid* const saved[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
    LayerGrid* const loaded[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
    if (std::strcmp(argv[1], "tall") == 0) {
        MapSize size{20, 20, 200, 1000, 1};
        fill(size, 127);
        return save_map_set("tiles20.png", size, saved, false) ? 0 : 1;
    }
    MapSize size{32, 32, 1000, 200, 99};
    if (std::strcmp(argv[1], "save") == 0) {
        if (!write_tileset("tiles1024.png", 1024)) return 1;
        fill(size, 1023);
        save_map_set("tiles1024.png", size, saved, false);  // warm-up: the buffer and the files exist
        ::sync();  // the timed save starts with nothing of the warm-up still to be written back
        auto start = std::chrono::steady_clock::now();
        if (!save_map_set("tiles1024.png", size, saved, false)) return 1;
        std::printf("%.3f\n", seconds_since(start));
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    MapSetReader reader;
    if (!open_map_set(reader, MapSize{})) return 1;
    read_map_set_cells(reader, loaded);
    if (!resave) std::printf("%.3f\n", seconds_since(start));
    if (resave) {
        const bool sync = argc == 4 && std::strcmp(argv[3], "sync") == 0;
        ::sync();  // nothing of an earlier step still to be written back
        BackgroundRemoval old_files;
        start = std::chrono::steady_clock::now();
        const bool ok = save_map_set(reader.tileset_name, reader.size, saved, sync, ".", &old_files);
        const double took = seconds_since(start);
        old_files.wait();
        if (!ok) return 1;
        std::printf("%.3f\n", took);
        return 0;
    }
    if (std::strcmp(argv[1], "paint") == 0) {
        for (int row = 100; row < 130; ++row)
            for (int col = 500; col < 540; ++col) set_cell(layer2_cells, cell_index(50, row, col), 7);
        return save_map_set(reader.tileset_name, size, saved, false) ? 0 : 1;
    }
    return 0;
}
