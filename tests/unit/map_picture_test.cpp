// The whole-map picture's pixel work: fills and dims of rectangles lying
// partly or wholly outside the picture (a whole map's cells reach past its
// right and bottom edges), the premultiplied blend, glyph coverage, the dim
// computed on the CPU, and the box filter that shrinks pictures.
#include "picture/map_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Canvas {
    int w, h;
    std::vector<std::uint32_t> words;
    Canvas(int w_, int h_, std::uint32_t fill) : w(w_), h(h_), words(static_cast<std::size_t>(w_) * h_, fill) {}
    PixelTarget target() { return {reinterpret_cast<unsigned char*>(words.data()), w * 4, w, h}; }
};

TEST(MapPicturePixels, RectanglesOutsideThePictureChangeNothing) {
    const PixelRect outside[] = {{12, 0, 15, 4}, {0, 9, 4, 12}, {-5, -5, -1, -1}, {10, 0, 13, 8}, {3, 8, 5, 20}};
    for (PixelRect r : outside) {
        Canvas c(10, 8, 7);
        DimTable dim = computed_dim_table(50);
        fill_pixels(c.target(), r, 1);
        dim_pixels(c.target(), r, dim);
        for (std::uint32_t p : c.words) ASSERT_EQ(p, 7u) << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2;
    }
    Canvas c(10, 8, 7);
    fill_pixels(c.target(), {8, 6, 14, 12}, 1);  // partly inside: only the inside part
    int filled = 0;
    for (std::uint32_t p : c.words) filled += p == 1;
    EXPECT_EQ(filled, 4);
}

TEST(MapPicturePixels, DimKeeps205Of255RoundedToNearest) {
    DimTable dim = computed_dim_table(50);
    const int cases[][2] = {{0, 0}, {255, 205}, {128, 103}, {1, 1}, {3, 2}, {200, 161}};
    for (auto [level, dimmed] : cases) EXPECT_EQ(dim.level[0][level], dimmed) << level;
}

TEST(MapPicturePixels, BlendIsSourceOverOnPremultipliedPixels) {
    struct Case {
        std::uint32_t src, dst, expected;
    };
    const Case cases[] = {
        {pack_rgba(10, 20, 30, 255), pack_rgba(200, 200, 200, 255), pack_rgba(10, 20, 30, 255)},  // opaque: a copy
        {0, pack_rgba(200, 100, 50, 255), pack_rgba(200, 100, 50, 255)},                          // nothing
        {pack_rgba(64, 0, 0, 128), pack_rgba(0, 0, 200, 255), pack_rgba(64, 0, 100, 255)},        // half over
        {pack_rgba(64, 0, 0, 128), 0, pack_rgba(64, 0, 0, 128)},                                  // over nothing
    };
    for (const Case& c : cases) {
        Canvas canvas(1, 1, c.dst);
        PixelSource s;
        s.width = s.height = 1;
        s.pixels = {c.src};
        blend_pixels(canvas.target(), {0, 0, 1, 1}, s, 0, 0);
        EXPECT_EQ(canvas.words[0], c.expected) << std::hex << c.src << " over " << c.dst;
    }
}

TEST(MapPicturePixels, CoverageDrawsTheColourInProportion) {
    Canvas c(3, 1, pack_rgba(0, 0, 0, 255));
    const std::uint8_t mask[3] = {0, 255, 51};
    blend_coverage(c.target(), 0, 0, mask, 3, 1, pack_rgba(100, 200, 50, 255));
    EXPECT_EQ(c.words[0], pack_rgba(0, 0, 0, 255));
    EXPECT_EQ(c.words[1], pack_rgba(100, 200, 50, 255));
    EXPECT_EQ(c.words[2], pack_rgba(20, 40, 10, 255));
}

TEST(MapPictureShrink, EachPixelAveragesTheAreaItCovers) {
    // 6 x 2 levels 0, 30, 60, ... shrunk to 4 x 1 (each output pixel covers 1.5 x 2 inputs)
    std::vector<std::uint32_t> rows[2];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
            int level = 30 * x + 10 * y;
            rows[y].push_back(pack_rgba(level, level, level, 255));
        }
    BoxShrinker shrink(6, 2, 4, 1);
    shrink.add_row(rows[0].data());
    shrink.add_row(rows[1].data());
    const int expected[4] = {15, 55, 105, 145};  // e.g. (0 + 0.5 x 30) / 1.5 + 5 = 15
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(static_cast<int>(shrink.pixels()[x] & 0xff), expected[x], 1) << x;
    EXPECT_EQ(alpha_of(shrink.pixels()[0]), 255);
}

TEST(MapPictureShrink, StraightAndPremultipliedRoundTripOpaqueAndClearPixels) {
    std::vector<std::uint32_t> pixels = {pack_rgba(1, 2, 3, 255), 0, premultiplied(pack_rgba(200, 100, 0, 128))};
    unpremultiply(pixels);
    EXPECT_EQ(pixels[0], pack_rgba(1, 2, 3, 255));
    EXPECT_EQ(pixels[1], 0u);
    EXPECT_NEAR(static_cast<int>((pixels[2] >> 16) & 0xff), 200, 1);
    EXPECT_NEAR(static_cast<int>((pixels[2] >> 8) & 0xff), 100, 1);
}

}  // namespace

// The pixel "?" of cells under 20 pixels lies in the tile area's columns and
// rows 2..size-1 of every tile size the editor holds, with ink in each of its
// six pattern rows but the gap; cells of 20 pixels and more keep the font's "?".
TEST(SmallQuestionMark, FitsInsideEveryCellUnderTwentyPixels) {
    for (int tw = 8; tw <= 40; ++tw)
        for (int th = 8; th <= 40; ++th) {
            if (!small_marker_cell(tw, th)) {
                EXPECT_TRUE(tw >= 20 && th >= 20);
                continue;
            }
            const GlyphMask m = small_question_mark(tw, th);
            ASSERT_EQ(m.coverage.size(), static_cast<std::size_t>(m.width) * m.height);
            EXPECT_GE(m.x, 2) << tw << "x" << th;
            EXPECT_GE(m.y, 2) << tw << "x" << th;
            EXPECT_LE(m.x + m.width - 1, tw - 1) << tw << "x" << th;
            EXPECT_LE(m.y + m.height - 1, th - 1) << tw << "x" << th;
            const int scale = m.height / 6;
            ASSERT_GE(scale, 1);
            EXPECT_EQ(m.width, 5 * scale);
            for (int row = 0; row < 6; ++row) {
                int ink = 0;
                for (int x = 0; x < m.width; ++x)
                    ink += m.coverage[static_cast<std::size_t>(row * scale) * m.width + x] != 0;
                EXPECT_EQ(ink > 0, row != 4) << tw << "x" << th << ", pattern row " << row;
            }
        }
    EXPECT_EQ(small_question_mark(8, 8).height, 6);     // one pixel per pattern pixel at 8
    EXPECT_EQ(small_question_mark(16, 16).height, 12);  // doubled where it fits
}

// The view's picture made the fast way (cells whose tiles' pixels are all
// opaque or clear chosen per pixel from tiles dimmed beforehand) against the
// general way (each layer blended, the dims applied one after another), on
// tile-sets with and without half-transparent tiles and on maps with marked
// cells, tiles beyond the tile-set, tiles cut by the image's edge, hidden
// layers and every active layer; and the shrunk parts against the whole
// picture averaged here block by block.
namespace {

struct ViewCase {
    int tile, active;
    bool hide1, hide2;
    int shrink, left, top;
    bool half = false;  // some tiles with half-transparent pixels
};

class ViewPictureWays : public testing::TestWithParam<ViewCase> {};

std::uint32_t level(std::uint32_t p, int ch) { return (p >> (8 * ch)) & 0xff; }

TEST_P(ViewPictureWays, TheFastWayDrawsWhatTheGeneralWayDraws) {
    const ViewCase c = GetParam();
    const int tw = c.tile, th = c.tile, cols = 23, rows = 17;
    // 5 x 3 tiles and a cut-off column and row: the image is not a whole number of tiles
    PixelSource image;
    image.width = 5 * tw + tw / 2;
    image.height = 3 * th + th / 2;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back((x * 7 + y * 3) % 5 == 0 ? 0u
                                   // the second and fifth tile of each row with half-transparent pixels, premultiplied
                                   : c.half && (x / tw == 1 || x / tw == 4) && (x + y) % 3 == 0
                                       ? pack_rgba(90, 20, 60, 128)
                                       : pack_rgba((x * 13) % 256, (y * 29) % 256, (x * y) % 256, 255));
    std::vector<std::int32_t> cells(static_cast<std::size_t>(3) * rows * cols);
    unsigned seed = 12345;
    for (std::int32_t& n : cells) {
        seed = seed * 1103515245u + 12345u;
        const int pick = static_cast<int>((seed >> 16) % 40);
        n = pick < 4 ? -1 : pick < 6 ? 100 + pick : (pick % 24) - 1;  // empty, beyond the set, or a tile (cut ones too)
    }
    GlyphMask glyph = small_question_mark(tw, th);
    MapPictureSpec layout;
    layout.tile_width = tw;
    layout.tile_height = th;
    layout.map_cols = cols;
    layout.map_rows = rows;
    layout.cell = [&](int layer, int row, int col) {
        return cells[(static_cast<std::size_t>(layer - 1) * rows + row) * cols + col];
    };
    layout.tileset = &image;
    layout.view = true;
    layout.active_layer = c.active;
    layout.glyph = &glyph;
    layout.hidden[0] = c.hide1;
    layout.hidden[1] = c.hide2;
    auto whole = [&](bool fast) {
        layout.tiles_copy_or_nothing = fast && copy_or_nothing_pixels(image.pixels);
        layout.layers_at_once = fast;
        std::vector<std::uint32_t> out;
        compose_map_picture(layout, [&](const std::uint32_t* row) { out.insert(out.end(), row, row + cols * tw); });
        return out;
    };
    const std::vector<std::uint32_t> general = whole(false), fast = whole(true);
    ASSERT_EQ(general.size(), fast.size());
    for (std::size_t i = 0; i < general.size(); ++i)
        ASSERT_EQ(fast[i], general[i]) << "pixel (" << i % (cols * tw) << ", " << i / (cols * tw) << ")";

    // a part of the view shrunk, stored bottom row first, against the blocks of the whole picture
    const int out_w = 37, out_h = 21, d = c.shrink;
    std::vector<std::uint32_t> part(static_cast<std::size_t>(out_w) * out_h, 1);
    layout.tiles_copy_or_nothing = copy_or_nothing_pixels(image.pixels);
    layout.layers_at_once = true;
    compose_map_view_part(layout, c.left, c.top, d, out_w, out_h, part.data() + (out_h - 1) * out_w, -out_w);
    for (int oy = 0; oy < out_h; ++oy)
        for (int ox = 0; ox < out_w; ++ox) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int y = c.top + oy * d; y < c.top + (oy + 1) * d; ++y)
                for (int x = c.left + ox * d; x < c.left + (ox + 1) * d; ++x) {
                    const bool inside = x >= 0 && y >= 0 && x < cols * tw && y < rows * th;
                    const std::uint32_t p =
                        inside ? general[static_cast<std::size_t>(y) * cols * tw + x] : pack_rgba(0, 0, 0, 255);
                    for (int ch = 0; ch < 4; ++ch) sum[ch] += level(p, ch);
                }
            const std::uint32_t got = part[static_cast<std::size_t>(out_h - 1 - oy) * out_w + ox];
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_EQ(level(got, ch), (sum[ch] + d * d / 2) / (d * d))
                    << "output (" << ox << ", " << oy << ") channel " << ch;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewPictureWays,
    testing::Values(ViewCase{20, 3, false, false, 8, 40, 16}, ViewCase{20, 2, false, false, 4, -13, 7},
                    ViewCase{20, 1, false, false, 2, 101, -5}, ViewCase{9, 3, false, true, 8, 3, 11},
                    ViewCase{13, 3, true, false, 4, 0, 0}, ViewCase{24, 3, false, false, 3, 57, 33},
                    ViewCase{32, 2, true, false, 16, 200, 100}, ViewCase{20, 3, false, false, 8, 40, 16, true},
                    ViewCase{16, 2, false, true, 4, 5, 9, true}));

}  // namespace
