// Loading a tile-set image file: only a regular file, sized up from its header
// before it is decoded, and decoded so that a failed decode leaves nothing
// behind that the display would have to deal with later.
#pragma once

#include <allegro5/allegro.h>

#include <string>

enum class ImageLoad { loaded, missing, undecodable };

// The image as a bitmap of the current display, ready to be drawn, or null
// with `outcome` saying why: missing (no such regular file: also a FIFO, a
// device, a directory, a dangling link) or undecodable (unknown format, a
// header that claims too large an image, a file shorter than its header says,
// a failed decode). Every tile-set the editor draws comes from here, whatever
// way it is opened: its pixels are tileset_drawing_pixel of the image's own
// (straight alpha premultiplied, the mask colour transparent), as `render` draws them.
ALLEGRO_BITMAP* load_tileset_image(const std::string& name, ImageLoad* outcome = nullptr);

// Replaces the tile-set bitmap by a new one of the given size; the old one has
// no other user, so it goes.
void replace_tileset_bitmap(int width, int height);
