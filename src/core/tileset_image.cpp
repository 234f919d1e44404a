// Tile-set images are decoded into memory bitmaps in straight alpha, as the
// file holds them, and only then put into video bitmaps, in the one form the
// editor draws them in. Allegro's PNG reader, when libpng gives up half way (a file
// cut short, a damaged chunk), returns null but leaves the video bitmap it was
// filling locked and registered with the display; destroying the display then
// tries to convert that locked bitmap to a memory bitmap, fails, and tries
// again forever. A memory bitmap belongs to no display, so a failed decode can
// cost at most its memory, never the teardown.
#include "core/tileset_image.h"

#include "core/editor_state.h"

#include "model/image_probe.h"
#include "model/regular_file.h"
#include "picture/map_picture.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

static const char* format_ident(ImageFormat format) {
    switch (format) {
        case ImageFormat::png: return ".png";
        case ImageFormat::bmp: return ".bmp";
        case ImageFormat::pcx: return ".pcx";
        case ImageFormat::jpeg: return ".jpg";
        case ImageFormat::unknown: break;
    }
    return nullptr;
}

constexpr int pixel_format = ALLEGRO_PIXEL_FORMAT_ARGB_8888;

// The image's pixels as the file holds them (straight alpha), whatever the
// new-bitmap parameters of the caller are.
static bool decode_straight(int fd, ImageFormat format, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    ALLEGRO_FILE* file = al_fopen_fd(fd, "rb");
    if (!file) {
        ::close(fd);
        return false;
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(pixel_format);
    ALLEGRO_BITMAP* image = al_load_bitmap_flags_f(file, format_ident(format), ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    al_restore_state(&state);
    al_fclose(file);  // closes fd as well
    if (!image) return false;
    width = al_get_bitmap_width(image);
    height = al_get_bitmap_height(image);
    ALLEGRO_LOCKED_REGION* lock = al_lock_bitmap(image, pixel_format, ALLEGRO_LOCK_READONLY);
    if (lock) {
        pixels.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width,
                        static_cast<const unsigned char*>(lock->data) + static_cast<long>(y) * lock->pitch,
                        static_cast<std::size_t>(width) * 4);
        al_unlock_bitmap(image);
    }
    al_destroy_bitmap(image);
    return lock != nullptr;
}

static ALLEGRO_BITMAP* create_bitmap_with_flags(int width, int height, int flags) {
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(flags);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ANY_WITH_ALPHA);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(width, height);
    al_restore_state(&state);
    return bitmap;
}

// A bitmap of the current display holding `pixels` (width x height, ARGB_8888
// words, row by row) as they are: a lock converts the layout of a pixel, never
// its alpha. A memory bitmap when the display cannot hold one that size (a
// sheet wider than its largest texture); null when neither can be made.
static ALLEGRO_BITMAP* make_drawing_bitmap(int width, int height, const std::uint32_t* pixels) {
    ALLEGRO_BITMAP* bitmap =
        al_get_current_display() ? create_bitmap_with_flags(width, height, ALLEGRO_VIDEO_BITMAP) : nullptr;
    if (!bitmap) bitmap = create_bitmap_with_flags(width, height, ALLEGRO_MEMORY_BITMAP);
    if (!bitmap) return nullptr;
    ALLEGRO_LOCKED_REGION* lock = al_lock_bitmap(bitmap, pixel_format, ALLEGRO_LOCK_WRITEONLY);
    if (!lock) {
        al_destroy_bitmap(bitmap);
        return nullptr;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<unsigned char*>(lock->data) + static_cast<long>(y) * lock->pitch,
                    pixels + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width) * 4);
    al_unlock_bitmap(bitmap);
    return bitmap;
}

ALLEGRO_BITMAP* load_tileset_image(const std::string& name, ImageLoad* outcome) {
    ImageLoad ignored;
    ImageLoad& result = outcome ? *outcome : ignored;
    int fd = open_regular_file(name.c_str());
    if (fd < 0) {
        result = ImageLoad::missing;
        return nullptr;
    }
    result = ImageLoad::undecodable;
    ImageCheck check = check_image_descriptor(fd);
    if (check.verdict != ImageVerdict::fits) {
        ::close(fd);
        return nullptr;
    }
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (!decode_straight(fd, check.format, width, height, pixels)) return nullptr;
    for (std::uint32_t& p : pixels) p = tileset_drawing_pixel(p);
    ALLEGRO_BITMAP* image = make_drawing_bitmap(width, height, pixels.data());
    if (image) result = ImageLoad::loaded;
    return image;
}

void replace_tileset_bitmap(int width, int height) {
    if (tileset_bitmap) al_destroy_bitmap(tileset_bitmap);
    tileset_bitmap = al_create_bitmap(width, height);
}
