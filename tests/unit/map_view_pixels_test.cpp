// Painting the map view's passes in memory: copies cut to the target and to
// the part of the image that was read, copies of opaque pixels only, dims
// that leave alpha alone, all on a small picture stored bottom row first.
#include "picture/map_view_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A w x h picture stored bottom row first, as the view's texture is.
struct Picture {
    int w, h;
    std::vector<std::uint32_t> words;
    Picture(int w_, int h_, std::uint32_t fill) : w(w_), h(h_), words(static_cast<std::size_t>(w_) * h_, fill) {}
    PixelTarget target() {
        auto* bytes = reinterpret_cast<unsigned char*>(words.data());
        return {bytes + static_cast<std::size_t>(h - 1) * w * 4, -w * 4, w, h};
    }
    std::uint32_t at(int x, int y) { return target().row(y)[x]; }
};

const std::uint32_t black = pack_rgba(0, 0, 0, 255);

// Image pixels (x, y) of a 10 x 10 image, of which the part (x0, y0, w, h) was read;
// pixel value encodes its position, every third one fully transparent.
std::uint32_t image_pixel(int x, int y) { return (x + y) % 3 == 0 ? 0 : pack_rgba(x, y, 7, 255); }
PixelSource read_part(int x0, int y0, int w, int h) {
    PixelSource s;
    s.x = x0, s.y = y0, s.width = w, s.height = h;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) s.pixels.push_back(image_pixel(x, y));
    return s;
}

TEST(MapViewPixels, CopiesAreCutToTheTargetAndToThePartRead) {
    struct Case {
        PixelRect r;
        int u, v;
    };
    PixelSource part = read_part(2, 3, 5, 4);  // image x 2..6, y 3..6
    for (Case c : {Case{{-2, -1, 4, 3}, 2, 3}, Case{{5, 4, 12, 12}, 0, 0}, Case{{1, 1, 7, 6}, 1, 2}}) {
        for (bool opaque_only : {false, true}) {
            Picture p(8, 6, black);
            copy_pixels(p.target(), c.r, part, c.u, c.v, opaque_only);
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x) {
                    int ix = c.u + x - c.r.x1, iy = c.v + y - c.r.y1;
                    bool inside = x >= c.r.x1 && x < c.r.x2 && y >= c.r.y1 && y < c.r.y2 && ix >= 2 && ix < 7 &&
                                  iy >= 3 && iy < 7;
                    std::uint32_t expected = black;
                    if (inside && (!opaque_only || alpha_of(image_pixel(ix, iy)) == 255))
                        expected = image_pixel(ix, iy);
                    EXPECT_EQ(p.at(x, y), expected) << x << "," << y << " opaque_only " << opaque_only;
                }
        }
    }
}

TEST(MapViewPixels, DimChangesEachColourThroughItsTableAndKeepsAlpha) {
    DimTable t;
    for (int i = 0; i < 256; ++i) {
        t.level[0][i] = static_cast<std::uint8_t>(i / 2);
        t.level[1][i] = static_cast<std::uint8_t>(255 - i);
        t.level[2][i] = static_cast<std::uint8_t>(i / 4);
    }
    Picture p(5, 4, pack_rgba(200, 100, 40, 255));
    fill_pixels(p.target(), {0, 0, 1, 4}, pack_rgba(8, 16, 32, 255));
    dim_pixels(p.target(), {0, 1, 9, 3}, t);
    EXPECT_EQ(p.at(3, 0), pack_rgba(200, 100, 40, 255));
    // the tables go by byte from the lowest: blue, green, red
    EXPECT_EQ(p.at(4, 2), pack_rgba(200 / 4, 255 - 100, 40 / 2, 255));
    EXPECT_EQ(p.at(0, 1), pack_rgba(8 / 4, 255 - 16, 32 / 2, 255));
    EXPECT_EQ(p.at(0, 3), pack_rgba(8, 16, 32, 255));
}

TEST(MapViewPixels, OnlyOpaqueOrEmptyPixelsAreCopiesOrNothing) {
    EXPECT_TRUE(copy_or_nothing_pixels({black, 0, pack_rgba(1, 2, 3, 255)}));
    EXPECT_FALSE(copy_or_nothing_pixels({black, pack_rgba(60, 0, 0, 128)}));
    EXPECT_FALSE(copy_or_nothing_pixels({pack_rgba(5, 0, 0, 0)}));  // no alpha but colour: it adds
}

}  // namespace
