// Checks that a text was drawn at a place in a captured frame, by drawing the
// same text with the same font into a bitmap of its own and comparing.
#pragma once

#include "harness.h"

#include <string>

namespace harness {

// True when every pixel that the text covers fully shows `colour`, and no more
// pixels of that colour lie in the text's box than the text can cover.
// `align` is an ALLEGRO_ALIGN_* flag; the font is "arialbd.ttf" of the current directory.
bool text_shown(const Frame& frame, int size, int x, int y, int align, const std::string& text, Rgb colour);

}  // namespace harness
