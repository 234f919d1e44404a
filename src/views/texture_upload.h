// Putting a picture made in memory straight into a bitmap's OpenGL texture,
// through GL calls found at run time: one upload instead of many drawing calls.
#pragma once

#include <allegro5/allegro.h>

// Whether the bitmap has a texture that upload_texture can fill (an OpenGL display).
bool texture_upload_ready(ALLEGRO_BITMAP* bitmap);
// `pixels` is the bitmap's size in ARGB_8888, bottom row first, the layout
// Allegro keeps such textures in; the texture bound before is bound again.
void upload_texture(ALLEGRO_BITMAP* bitmap, const void* pixels);
