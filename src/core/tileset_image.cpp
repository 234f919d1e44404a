// Tile-set images are decoded into memory bitmaps and only then copied into
// video bitmaps. Allegro's PNG reader, when libpng gives up half way (a file
// cut short, a damaged chunk), returns null but leaves the video bitmap it was
// filling locked and registered with the display; destroying the display then
// tries to convert that locked bitmap to a memory bitmap, fails, and tries
// again forever. A memory bitmap belongs to no display, so a failed decode can
// cost at most its memory, never the teardown.
#include "core/tileset_image.h"

#include "model/image_probe.h"
#include "model/regular_file.h"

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

static ALLEGRO_BITMAP* decode_in_memory(int fd, ImageFormat format) {
    ALLEGRO_FILE* file = al_fopen_fd(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* image = al_load_bitmap_f(file, format_ident(format));
    al_restore_state(&state);
    al_fclose(file);  // closes fd as well
    return image;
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
    ALLEGRO_BITMAP* image = decode_in_memory(fd, check.format);
    if (!image) return nullptr;
    // With the default new-bitmap parameters this makes it a bitmap of the current display.
    al_convert_bitmap(image);
    result = ImageLoad::loaded;
    return image;
}
