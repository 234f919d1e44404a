// The sample tile-set generator writes loadable PNG, BMP and PCX images of
// 20, 32 and 60 pixel tiles, one of them with magenta (transparent) pixels.
#include "harness.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs the generator in a temporary working directory, then loads each image it should have left
// there through Allegro and checks its width, its height and whether it holds pure magenta, which
// is found by counting matching pixels.
int magenta_pixels(ALLEGRO_BITMAP* bitmap) {
    int count = 0;
    for (int y = 0; y < al_get_bitmap_height(bitmap); ++y)
        for (int x = 0; x < al_get_bitmap_width(bitmap); ++x) {
            unsigned char r, g, b;
            al_unmap_rgb(al_get_pixel(bitmap, x, y), &r, &g, &b);
            if (r == 255 && g == 0 && b == 255) ++count;
        }
    return count;
}

}  // namespace

TEST(SampleTilesets, GeneratorWritesThreeLoadableImages) {
    harness::WorkDir dir;
    ASSERT_EQ(std::system(MAKE_TILESETS_BINARY), 0);
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, atexit));
    ASSERT_TRUE(al_init_image_addon());
    // Memory bitmaps need no display, so images load and their pixels are read without a window.
    // The flag must be set before the first load.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    struct Expected {
        const char* name;
        int width, height;
        bool magenta;
    };
    // Each size is tile size times columns and rows: 20 pixels by 16 and 8 gives 320 x 160.
    for (Expected e : {Expected{"tiles20.png", 320, 160, false},
                       {"tiles32.bmp", 256, 128, true},
                       {"tiles60.pcx", 360, 180, false}}) {
        ALLEGRO_BITMAP* bitmap = al_load_bitmap(e.name);
        ASSERT_NE(bitmap, nullptr) << e.name;
        EXPECT_EQ(al_get_bitmap_width(bitmap), e.width) << e.name;
        EXPECT_EQ(al_get_bitmap_height(bitmap), e.height) << e.name;
        EXPECT_EQ(magenta_pixels(bitmap) > 0, e.magenta) << e.name;
        al_destroy_bitmap(bitmap);
    }
}
