// Writes a few sample tile-set images into the current directory, so that a
// new user has something to paint with: PNG, BMP and PCX files with tiles of
// 20, 32 and 60 pixels; the BMP one has magenta (transparent) pixels.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <cstdio>
#include <cstdlib>

struct Sheet {
    const char* name;
    int tile;  // tile width and height in pixels
    int cols;
    int rows;
    bool magenta;
};

// A tile: a base colour from its number, a lighter border and a darker diagonal,
// and, for sheets with transparency, a magenta disc around the tile's centre.
static ALLEGRO_COLOR tile_pixel(int n, int x, int y, int size, bool magenta) {
    int r = 60 + (n * 47) % 170, g = 50 + (n * 83) % 170, b = 40 + (n * 29) % 170;
    int cx = x - size / 2, cy = y - size / 2;
    if (magenta && n % 2 == 1 && cx * cx + cy * cy < size * size / 9) return al_map_rgb(255, 0, 255);
    if (x == 0 || y == 0 || x == size - 1 || y == size - 1) return al_map_rgb(r / 2 + 100, g / 2 + 100, b / 2 + 100);
    if (x == y || x + y == size - 1) return al_map_rgb(r / 2, g / 2, b / 2);
    return al_map_rgb(r, g, b);
}

static bool write_sheet(const Sheet& sheet) {
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(sheet.tile * sheet.cols, sheet.tile * sheet.rows);
    if (!bitmap) return false;
    al_set_target_bitmap(bitmap);
    al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
    for (int row = 0; row < sheet.rows; ++row)
        for (int col = 0; col < sheet.cols; ++col)
            for (int y = 0; y < sheet.tile; ++y)
                for (int x = 0; x < sheet.tile; ++x)
                    al_put_pixel(col * sheet.tile + x, row * sheet.tile + y,
                                 tile_pixel(row * sheet.cols + col, x, y, sheet.tile, sheet.magenta));
    al_unlock_bitmap(bitmap);
    bool ok = al_save_bitmap(sheet.name, bitmap);
    al_destroy_bitmap(bitmap);
    return ok;
}

int main() {
    if (!al_init() || !al_init_image_addon()) {
        std::fprintf(stderr, "make_tilesets: cannot start Allegro\n");
        return 1;
    }
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    const Sheet sheets[] = {
        {"tiles20.png", 20, 16, 8, false},
        {"tiles32.bmp", 32, 8, 4, true},
        {"tiles60.pcx", 60, 6, 3, false},
    };
    int status = 0;
    for (const Sheet& sheet : sheets) {
        if (!write_sheet(sheet)) {
            std::fprintf(stderr, "make_tilesets: cannot write %s\n", sheet.name);
            status = 1;
        }
    }
    return status;
}
