// The tools at the map view's zoom steps, 1/8, 1/2 and 3x, reached with the
// wheel over the view's centre: the picker, erasing, Ctrl fills and map capture
// act on the cell the step puts under the pointer; the brush preview covers the
// brush's cells as the step draws their tiles; the rectangle overlay lies on the
// cell boundaries of the step; conflict and terrain-gap cells stay marked so
// that they can be seen, N brings the next conflict into sight with its tiles and
// count; the readouts count the cells beyond the view's edges, scrolling moves
// the picture by screen pixels and stops with the map's edge at the view's.
// Every cell and edge is worked out here from the cells' spans at the step.
#include "core/conflicts.h"
#include "core/editor_state.h"
#include "core/terrain_brush.h"
#include "core/view_geometry.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "text_probe.h"

#include <allegro5/allegro_font.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using harness::EditorScript;
using harness::Frame;
using harness::hold;
using harness::Rgb;

namespace {

constexpr int tile = 20;  // pixels a side of every tile here
const Rgb conflict_red{255, 60, 60};
const Rgb gap_orange{255, 160, 0};
const Rgb outline_yellow{255, 220, 0};
const Rgb readout{222, 222, 22};
const std::vector<int> ctrl = {ALLEGRO_KEY_LCTRL};
const std::vector<int> shift = {ALLEGRO_KEY_LSHIFT};
constexpr int middle_button = 4;
// Where the pointer rests when it should be over nothing of the map: the readout box.
constexpr int rest_x = 500, rest_y = 520;

struct Cell {
    int row, column;
    bool operator==(const Cell&) const = default;
};

// Where cell edge c (of `size`-pixel cells) lies in the map drawn at the
// step: c x size x scale / shrink, rounded down, for c >= 0.
long long drawn_edge_at(const ScreenGeometry& g, long long c, int size) { return c * size * g.scale / g.shrink; }

// The cell whose drawn span holds drawn pixel p >= 0, found by walking the edges.
int cell_holding(const ScreenGeometry& g, int p, int size) {
    int c = 0;
    while (drawn_edge_at(g, c + 1, size) <= p) ++c;
    return c;
}

Cell under(const ScreenGeometry& g, int x, int y) {
    return {cell_holding(g, g.scroll_y + y, tile), cell_holding(g, g.scroll_x + x, tile)};
}

struct Rect {
    int x, y, w, h;
    bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

Rect rect_of(const ScreenGeometry& g, Cell c) {
    const int x = static_cast<int>(drawn_edge_at(g, c.column, tile)) - g.scroll_x;
    const int y = static_cast<int>(drawn_edge_at(g, c.row, tile)) - g.scroll_y;
    return {x, y, static_cast<int>(drawn_edge_at(g, c.column + 1, tile)) - g.scroll_x - x,
            static_cast<int>(drawn_edge_at(g, c.row + 1, tile)) - g.scroll_y - y};
}

bool in_view(const Rect& r) { return r.x >= 0 && r.y >= 0 && r.x + r.w <= 800 && r.y + r.h <= 450; }

// Every cell differs from its right and lower neighbours, so a cell one off shows.
std::int32_t pattern(int row, int column) { return (row * 5 + column * 3) % 31; }

const char* step_name(int step) {
    static const char* names[view_step_count] = {"Eighth", "Quarter", "Half", "One", "Double", "Triple", "Quadruple"};
    return names[step];
}

// Every test: 20-pixel tiles from an 8 x 4 tile-set, layer 1 active, the view
// stepped to the case's step by the wheel over its centre. What the frames
// showed is kept for the polls asked for, with the geometry each was drawn at.
class ZoomTools : public testing::Test {
protected:
    virtual int step() const = 0;
    ZoomTools() {
        harness::keep_frames(4);
        harness::use_tileset("tiles.png", tile, tile, 8, 4);
        harness::on_frame([this](const Frame& frame) {
            geometry_[frame.poll] = map_view_geometry();
            if (wanted_.count(frame.poll)) frames_[frame.poll] = frame;
        });
    }
    ~ZoomTools() override { harness::on_frame(nullptr); }

    void set_up_map(int cols, int rows, bool patterned) {
        harness::at_poll(1, [cols, rows, patterned] {
            tile_width = tile_height = tile;
            map_cols = cols;
            map_rows = rows;
            if (patterned)
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c) set_cell(layer1_cells, cell_index(1, r, c), pattern(r, c));
        });
    }
    // The wheel turned over (400, 225) until the view is at the case's step,
    // then the pointer moved off the view; returns the top poll of the first
    // frame drawn with neither the wheel nor the pointer's preview to show.
    int zoom(EditorScript& s) {
        s.idle(rest_x, rest_y, 1);
        const int notches = step() - view_step_1to1;
        for (int i = 0; i < std::abs(notches); ++i) s.wheel(400, 225, notches > 0 ? 1 : -1);
        s.idle(rest_x, rest_y, 1);  // the pointer the frame sees lags a poll: still over the view
        const int top = s.idle(rest_x, rest_y, 1);
        want(top);
        return top;
    }
    // Keeps the frame of the editor frame whose top poll is `top`.
    void want(int top) { wanted_.insert(top + 1); }
    const Frame& frame_of(int top) {
        const auto found = frames_.find(top + 1);
        if (found == frames_.end()) throw std::runtime_error("no frame kept for top poll " + std::to_string(top));
        if (std::getenv("TARVILO_KEEP_TMP"))
            harness::write_png(found->second, dir.path() / ("frame" + std::to_string(top) + ".png"));
        return found->second;
    }
    // The geometry the frame of top poll `top` was drawn at; fails the test when none was shown.
    ScreenGeometry geometry_of(int top) {
        const auto found = geometry_.find(top + 1);
        if (found == geometry_.end()) {
            ADD_FAILURE() << "no frame shown for top poll " << top;
            return {tile, tile, 0, 0, 1, 1};
        }
        return found->second;
    }
    void run(EditorScript& s) {
        s.idle(rest_x, rest_y, 2);
        s.install();
        ASSERT_EQ(run_program(), 0);
    }
    // The step the test is at, checked from the geometry of its first frame there.
    void expect_step(const ScreenGeometry& g) {
        const ViewScale want = view_step_scale(step());
        ASSERT_EQ(g.scale * 10 + g.shrink, want.scale * 10 + want.shrink);
    }

    harness::WorkDir dir;

private:
    std::set<int> wanted_;
    std::map<int, Frame> frames_;
    std::map<int, ScreenGeometry> geometry_;
};

std::string case_name(const testing::TestParamInfo<int>& info) { return step_name(info.param); }

// ---- the tools that act on the cell under the pointer ----

// A press of `buttons` at (x, y) with `keys` held, held for two frames and let go.
void press(EditorScript& s, int x, int y, int buttons, const std::vector<int>& keys) {
    s.raw(hold(x, y, 0, 2, keys));
    s.raw(hold(x, y, buttons, 4, keys));
    s.raw(hold(x, y, 0, 4));
}

// A drag with `buttons` from (x0, y0) to (x1, y1) with `keys` held at its press;
// returns the top poll of a frame drawn with the pointer at (x1, y1), the button still down.
int drag(EditorScript& s, int x0, int y0, int x1, int y1, int buttons, const std::vector<int>& keys) {
    s.raw(hold(x0, y0, 0, 2, keys));
    s.raw(hold(x0, y0, buttons, 4, keys));
    s.raw(hold((x0 + x1) / 2, (y0 + y1) / 2, buttons, 2));
    const int top = s.polls() + 3;
    s.raw(hold(x1, y1, buttons, 4));
    s.raw(hold(x1, y1, 0, 4));
    return top;
}

// The cases of one step each.
class AtStep : public ZoomTools, public testing::WithParamInterface<int> {
protected:
    int step() const override { return GetParam(); }
};

class ZoomedPointerTools : public AtStep {};

// On a 200 x 120 map where every cell differs from its neighbours: a right
// click erases, a Ctrl right click and a Ctrl left click fill (the cell's own
// region, the cell alone here), a middle click picks, a middle drag captures
// a block; each on the cells the step puts under the pointer, nothing else.
TEST_P(ZoomedPointerTools, PickEraseFillAndCaptureTheCellsUnderThePointer) {
    set_up_map(200, 120, true);
    EditorScript s;
    const int zoomed = zoom(s);
    const int erase_x = 333, erase_y = 111, wipe_x = 451, wipe_y = 190, fill_x = 217, fill_y = 263;
    const int pick_x = 95, pick_y = 57, from_x = 140, from_y = 150, to_x = 260, to_y = 215;
    s.paint(erase_x, erase_y, 2);
    press(s, wipe_x, wipe_y, 2, ctrl);
    harness::at_poll(s.polls() + 1, [] {
        reset_brush();
        selected_tile = 31;  // no cell of the pattern holds it
    });
    press(s, fill_x, fill_y, 1, ctrl);
    s.paint(pick_x, pick_y, middle_button);
    std::int32_t picked = -100;
    Brush brush_after_pick;
    harness::at_poll(s.polls() + 1, [&] {
        picked = selected_tile;
        brush_after_pick = brush;
    });
    s.idle(rest_x, rest_y, 1);
    drag(s, from_x, from_y, to_x, to_y, middle_button, {});
    const int last = s.idle(rest_x, rest_y, 1);
    want(last);
    Brush captured;
    std::int32_t selected_after_capture = -100;
    std::vector<std::int32_t> cells;
    harness::at_poll(last + 2, [&] {
        captured = brush;
        selected_after_capture = selected_tile;
        for (int r = 0; r < 120; ++r)
            for (int c = 0; c < 200; ++c) cells.push_back(get_cell(layer1_cells, cell_index(1, r, c)));
    });
    run(s);

    const ScreenGeometry g = geometry_of(zoomed);
    expect_step(g);
    EXPECT_EQ(geometry_of(last).scroll_x, g.scroll_x) << "nothing here scrolls the view";
    EXPECT_EQ(geometry_of(last).scroll_y, g.scroll_y);
    const Cell erased = under(g, erase_x, erase_y), wiped = under(g, wipe_x, wipe_y), filled = under(g, fill_x, fill_y);
    std::vector<std::int32_t> expected;
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < 200; ++c) {
            const Cell here{r, c};
            expected.push_back(here == erased || here == wiped ? -1 : here == filled ? 31 : pattern(r, c));
        }
    ASSERT_EQ(cells.size(), expected.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        ASSERT_EQ(cells[i], expected[i]) << "cell " << i / 200 << "," << i % 200;

    const Cell p = under(g, pick_x, pick_y);
    EXPECT_EQ(picked, pattern(p.row, p.column)) << "picked at " << p.row << "," << p.column;
    EXPECT_FALSE(brush_after_pick.block());

    const Cell a = under(g, from_x, from_y), b = under(g, to_x, to_y);
    ASSERT_EQ(captured.width, b.column - a.column + 1);
    ASSERT_EQ(captured.height, b.row - a.row + 1);
    ASSERT_TRUE(captured.block());
    for (int i = 0; i < captured.height; ++i)
        for (int j = 0; j < captured.width; ++j)
            ASSERT_EQ(captured.at(i, j), expected[(a.row + i) * 200 + a.column + j]) << "brush cell " << i << "," << j;
    EXPECT_EQ(selected_after_capture, captured.at(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Steps, ZoomedPointerTools, testing::Values(0, 2, 5), case_name);

// ---- what is drawn over the view ----

class ZoomedOverlays : public AtStep {};

// A 2 x 2 block's preview under the pointer on an empty map: the pixels it
// changes are those of its four tiles as the step draws a tile: the tile's
// (tw - 1) x (th - 1) pixels from the cell's corner plus one map pixel, scaled
// by the step. Below 1:1 that span falls between screen pixels: every pixel it
// covers whole is changed, and none it does not touch.
TEST_P(ZoomedOverlays, TheBrushPreviewCoversTheBrushTilesAtTheStep) {
    set_up_map(200, 120, false);
    EditorScript s;
    zoom(s);
    harness::at_poll(s.polls() + 1, [] { set_brush(Brush{2, 2, {3, 4, 11, 12}}); });
    const int px = 301, py = 163;
    s.idle(px, py, 1);
    const int shown = s.idle(px, py, 1);
    want(shown);
    Frame view;
    harness::at_poll(shown + 2, [&view] { view = harness::capture_bitmap(view_bitmap); });
    run(s);

    const ScreenGeometry g = geometry_of(shown);
    expect_step(g);
    const Frame& frame = frame_of(shown);
    const Cell corner = under(g, px, py);
    const double k = static_cast<double>(g.scale) / g.shrink;
    // The spans of the tiles along x and y, in screen pixels, exact.
    const auto span = [&](int c, int scroll) {
        return std::pair{(c * tile + 1) * k - scroll, (c * tile + tile) * k - scroll};
    };
    const auto whole = [](std::pair<double, double> t, int p) { return p >= std::ceil(t.first) && p + 1 <= t.second; };
    const auto touched = [](std::pair<double, double> t, int p) { return p + 1 > t.first && p < t.second; };
    const Rect area = rect_of(g, {corner.row - 1, corner.column - 1});
    const Rect far = rect_of(g, {corner.row + 3, corner.column + 3});
    int changed = 0, covered = 0;
    for (int y = std::max(0, area.y); y < std::min(450, far.y); ++y)
        for (int x = std::max(0, area.x); x < std::min(800, far.x); ++x) {
            bool must = false, may = false;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    const auto sx = span(corner.column + j, g.scroll_x), sy = span(corner.row + i, g.scroll_y);
                    must = must || (whole(sx, x) && whole(sy, y));
                    may = may || (touched(sx, x) && touched(sy, y));
                }
            const bool differs = frame.at(x, y) != view.at(x, y);
            changed += differs;
            covered += must;
            if (must) {
                ASSERT_TRUE(differs) << "preview missing at (" << x << ", " << y << ")";
            }
            if (!may) {
                ASSERT_FALSE(differs) << "preview beyond its tiles at (" << x << ", " << y << ")";
            }
        }
    EXPECT_GE(changed, covered);
    EXPECT_GT(covered, 0);
}

// The yellow outline of a Shift rectangle and of a middle-button capture,
// while each is dragged, is the one-pixel rectangle on the boundaries around
// the cells from the press to the pointer: its left and top on the first
// cell's own left and top edge, its right and bottom on the next cell's.
TEST_P(ZoomedOverlays, TheRectangleOutlineLiesOnTheCellBoundariesOfTheStep) {
    set_up_map(200, 120, true);
    EditorScript s;
    zoom(s);
    struct Drag {
        int x0, y0, x1, y1, buttons;
        std::vector<int> keys;
        int top = 0;
    };
    std::vector<Drag> drags = {{130, 200, 221, 280, 1, shift}, {470, 290, 310, 120, middle_button, {}}};
    for (Drag& d : drags) {
        d.top = drag(s, d.x0, d.y0, d.x1, d.y1, d.buttons, d.keys);
        want(d.top);
        s.idle(rest_x, rest_y, 1);
    }
    run(s);

    for (const Drag& d : drags) {
        const ScreenGeometry g = geometry_of(d.top);
        expect_step(g);
        const Cell a = under(g, d.x0, d.y0), b = under(g, d.x1, d.y1);
        const Rect first = rect_of(g, {std::min(a.row, b.row), std::min(a.column, b.column)});
        const Rect last = rect_of(g, {std::max(a.row, b.row), std::max(a.column, b.column)});
        const int left = first.x, top = first.y, right = last.x + last.w, bottom = last.y + last.h;
        const Frame& frame = frame_of(d.top);
        int yellow = 0;
        for (int y = 0; y < 450; ++y)
            for (int x = 0; x < 800; ++x) {
                const bool on_line = ((x == left || x == right) && y >= top && y <= bottom) ||
                                     ((y == top || y == bottom) && x >= left && x <= right);
                const bool is_yellow = frame.at(x, y) == outline_yellow;
                yellow += is_yellow;
                if (on_line != is_yellow)
                    ADD_FAILURE() << "drag with buttons " << d.buttons << ": (" << x << ", " << y << ") "
                                  << (on_line ? "on the outline is not yellow" : "off the outline is yellow");
                if (on_line != is_yellow) return;
            }
        EXPECT_EQ(yellow, 2 * (right - left + 1) + 2 * (bottom - top - 1));
    }
}

// How many pixels of `colour` the frame shows inside r.
int pixels_of(const Frame& frame, const Rect& r, Rgb colour) {
    int n = 0;
    for (int y = std::max(0, r.y); y < std::min(450, r.y + r.h); ++y)
        for (int x = std::max(0, r.x); x < std::min(800, r.x + r.w); ++x) n += frame.at(x, y) == colour;
    return n;
}

// A marked cell (a conflict, a terrain gap) can be seen at the step: below
// 1:1, the whole of a cell under 6 pixels a side (at least 2 x 2 pixels) is in
// the mark's colour, and a larger one has it on the two pixels along each of
// its edges and its tile in the middle; above 1:1 it is the 1:1 outline, from
// one map pixel inside the cell's corner, two map pixels wide, repeated.
void expect_marked(const Frame& frame, const ScreenGeometry& g, Cell cell, Rgb colour, const std::string& what) {
    SCOPED_TRACE(what + " at " + std::to_string(cell.row) + "," + std::to_string(cell.column));
    const Rect r = rect_of(g, cell);
    ASSERT_TRUE(in_view(r));
    const int mid_x = r.x + r.w / 2, mid_y = r.y + r.h / 2;
    if (g.shrink > 1 && (r.w < 6 || r.h < 6)) {
        const Rect mark{r.x, r.y, std::max(2, r.w), std::max(2, r.h)};
        EXPECT_EQ(pixels_of(frame, mark, colour), mark.w * mark.h);
        return;
    }
    const int k = g.scale;  // the band from one to three map pixels in, at a step up; the outer two pixels below 1:1
    const int in = g.shrink > 1 ? 0 : k, band = g.shrink > 1 ? 2 : 2 * k;
    for (int t = 0; t < band; ++t) {
        EXPECT_EQ(frame.at(r.x + in + t, mid_y), colour) << "left edge";
        EXPECT_EQ(frame.at(mid_x, r.y + in + t), colour) << "top edge";
    }
    if (g.shrink > 1) {
        EXPECT_EQ(frame.at(r.x + r.w - 1, mid_y), colour) << "right edge";
        EXPECT_EQ(frame.at(mid_x, r.y + r.h - 1), colour) << "bottom edge";
    }
    EXPECT_NE(frame.at(mid_x, mid_y), colour) << "the tile in the middle";
}

// Three conflicts far apart on a 200 x 120 map and two cells painted with
// terrain that had no tile, near the view's centre: at the step each one in
// sight is marked; N goes to each conflict in turn and brings it into sight,
// marked, with its three tiles in the strip beside it, its tiles named and
// "conflict K of 3" at the lower left; Ctrl+3 then settles the last one.
TEST_P(ZoomedOverlays, ConflictsAndTerrainGapsAreMarkedAndNBringsEachIntoSight) {
    set_up_map(200, 120, true);
    // Layer 1 of page 1; open while the cell holds "ours", its tile of the pattern.
    const std::vector<ConflictCell> listed = {{1, 1, 4, 16, 0, pattern(4, 16), 18},
                                              {1, 1, 100, 180, 7, pattern(100, 180), 1},
                                              {1, 1, 60, 100, 2, pattern(60, 100), 27}};
    const std::vector<Cell> gaps = {{11, 20}, {12, 22}};
    harness::at_poll(1, [&] {
        conflict_cells = listed;
        for (const Cell& c : gaps) terrain_gaps.push_back({1, 1, c.row, c.column, pattern(c.row, c.column)});
    });
    EditorScript s;
    const int zoomed = zoom(s);
    std::vector<int> visits;
    for (std::size_t n = 0; n < listed.size(); ++n) {
        s.idle(rest_x, rest_y, 1, {ALLEGRO_KEY_N});
        visits.push_back(s.idle(rest_x, rest_y, 1));
        want(visits.back());
    }
    // Ctrl+3 takes theirs for the last one visited.
    s.idle(rest_x, rest_y, 1, {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_3});
    const int taken = s.idle(rest_x, rest_y, 1);
    want(taken);
    std::int32_t taken_cell = -100;
    harness::at_poll(taken + 2, [&] {
        taken_cell = get_cell(layer1_cells, cell_index(1, listed.back().row, listed.back().column));
    });
    run(s);
    conflict_cells.clear();
    terrain_gaps.clear();

    const ScreenGeometry g = geometry_of(zoomed);
    expect_step(g);
    const Frame& first = frame_of(zoomed);
    for (const Cell& c : gaps) expect_marked(first, g, c, gap_orange, "terrain gap");
    for (const ConflictCell& c : listed)
        if (in_view(rect_of(g, {c.row, c.column})))
            expect_marked(first, g, {c.row, c.column}, conflict_red, "conflict");
    EXPECT_TRUE(
        harness::text_shown(first, 16, 8, 428, ALLEGRO_ALIGN_LEFT, "3 conflicts: N goes to the next", conflict_red));

    const auto name = [](std::int32_t t) { return std::to_string(t); };
    for (std::size_t n = 0; n < listed.size(); ++n) {
        SCOPED_TRACE("conflict " + std::to_string(n + 1));
        const ConflictCell& c = listed[n];
        const ScreenGeometry at = geometry_of(visits[n]);
        expect_step(at);
        const Frame& frame = frame_of(visits[n]);
        const Rect r = rect_of(at, {c.row, c.column});
        ASSERT_TRUE(in_view(r)) << "cell at (" << r.x << ", " << r.y << ") scrolled " << at.scroll_x << ","
                                << at.scroll_y;
        expect_marked(frame, at, {c.row, c.column}, conflict_red, "current conflict");
        EXPECT_TRUE(harness::text_shown(frame, 16, 8, 428, ALLEGRO_ALIGN_LEFT,
                                        "conflict " + std::to_string(n + 1) + " of 3", conflict_red));
        EXPECT_TRUE(harness::text_shown(
            frame, 16, 8, 404, ALLEGRO_ALIGN_LEFT,
            "base " + name(c.base) + ", ours " + name(c.ours) + ", theirs " + name(c.theirs) + ": Ctrl+1, 2, 3",
            conflict_red));
        // The strip right of the cell (left of it where it would not fit): its
        // tiles of half a tile a side, 4 pixels apart, under their key digits.
        const int side = tile / 2, strip_w = 3 * side + 16, strip_h = side + 22;
        const int x = r.x + r.w + 4 + strip_w > 800 ? r.x - strip_w - 2 : r.x + r.w + 4;
        const int y = std::clamp(r.y, 0, 450 - strip_h);
        const std::int32_t sides[3] = {c.base, c.ours, c.theirs};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(frame.at(x + 4 + i * (side + 4) + side / 2, y + 18 + side / 2), harness::tile_colour(sides[i]))
                << "side " << i + 1;
    }

    // Taken: the cell holds theirs, its mark is gone, and two are left to visit.
    const ConflictCell& last = listed.back();
    EXPECT_EQ(taken_cell, last.theirs);
    const ScreenGeometry at = geometry_of(taken);
    const Frame& frame = frame_of(taken);
    const Rect r = rect_of(at, {last.row, last.column});
    EXPECT_EQ(pixels_of(frame, {r.x, r.y, std::max(2, r.w), std::max(2, r.h)}, conflict_red), 0);
    EXPECT_TRUE(
        harness::text_shown(frame, 16, 8, 428, ALLEGRO_ALIGN_LEFT, "2 conflicts: N goes to the next", conflict_red));
}

INSTANTIATE_TEST_SUITE_P(Steps, ZoomedOverlays, testing::Values(0, 2, 5), case_name);

// ---- readouts and scrolling ----

// A map somewhat larger than the view at the step.
struct ScrollCase {
    int step, cols, rows;
    // SPACE-edge frames at the end, to the left; at 3x as many as put the
    // view's right edge a third of a map pixel into the last column.
    int space_frames;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << step_name(c.step) << ", map " << c.cols << "x" << c.rows; }

class ZoomedScrolling : public ZoomTools, public testing::WithParamInterface<ScrollCase> {
protected:
    int step() const override { return GetParam().step; }
};

// The whole columns and rows of the map beyond each edge of the view,
// counted cell by cell from their drawn spans. (The readouts go negative
// only where the map ends a tile's width or more inside the view, which
// these maps, larger than the view, never do.)
struct Hidden {
    int left = 0, right = 0, above = 0, below = 0;
};
Hidden count_hidden(const ScreenGeometry& g, int cols, int rows) {
    Hidden h;
    for (int c = 0; c < cols; ++c) {
        h.left += drawn_edge_at(g, c + 1, tile) <= g.scroll_x;
        h.right += drawn_edge_at(g, c, tile) >= g.scroll_x + 800;
    }
    for (int r = 0; r < rows; ++r) {
        h.above += drawn_edge_at(g, r + 1, tile) <= g.scroll_y;
        h.below += drawn_edge_at(g, r, tile) >= g.scroll_y + 450;
    }
    return h;
}

void expect_readouts(const Frame& frame, const Hidden& h, const std::string& when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(harness::text_shown(frame, 16, 8, 240, ALLEGRO_ALIGN_LEFT, std::to_string(h.left), readout))
        << "left " << h.left;
    EXPECT_TRUE(harness::text_shown(frame, 16, 792, 240, ALLEGRO_ALIGN_RIGHT, std::to_string(h.right), readout))
        << "right " << h.right;
    EXPECT_TRUE(harness::text_shown(frame, 16, 400, 4, ALLEGRO_ALIGN_LEFT, std::to_string(h.above), readout))
        << "above " << h.above;
    EXPECT_TRUE(harness::text_shown(frame, 16, 400, 428, ALLEGRO_ALIGN_LEFT, std::to_string(h.below), readout))
        << "below " << h.below;
}

// After the wheel, after one frame of the LEFT and UP arrows, after RIGHT and
// DOWN held until they stop and after SPACE-edge frames to the left: the
// readouts count the hidden cells; an arrow frame moves the picture 5 screen
// pixels and an edge frame 2, at every step; held, the arrows stop with the
// map's right and bottom edges 4 to 9 pixels inside the view's, as at 1:1.
TEST_P(ZoomedScrolling, ReadoutsCountTheHiddenCellsAndScrollingStopsAtTheMapsEdge) {
    const ScrollCase& c = GetParam();
    set_up_map(c.cols, c.rows, true);
    EditorScript s;
    const int zoomed = zoom(s);
    const int still = s.idle(rest_x, rest_y, 1);
    const int arrowed = s.idle(rest_x, rest_y, 1, {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_UP});
    s.idle(rest_x, rest_y, 60, {ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_DOWN});
    const int stopped = s.idle(rest_x, rest_y, 1);
    s.idle(20, 200, 1);  // the pointer at the left edge, seen from the next frame on
    const int edge_first = s.idle(20, 200, c.space_frames, {ALLEGRO_KEY_SPACE});
    const int edged = edge_first + 2 * (c.space_frames - 1);
    s.idle(rest_x, rest_y, 1);
    const int after_edge = s.idle(rest_x, rest_y, 1);
    for (int top : {still, arrowed, stopped, after_edge}) want(top);
    run(s);

    const ScreenGeometry g0 = geometry_of(still), g1 = geometry_of(arrowed), g2 = geometry_of(stopped),
                         g3 = geometry_of(edged);
    expect_step(g0);
    EXPECT_EQ(geometry_of(zoomed).scroll_x, g0.scroll_x);
    expect_readouts(frame_of(still), count_hidden(g0, c.cols, c.rows), "after the wheel");
    expect_readouts(frame_of(arrowed), count_hidden(g1, c.cols, c.rows), "after an arrow frame");
    expect_readouts(frame_of(stopped), count_hidden(g2, c.cols, c.rows), "scrolled to the end");
    expect_readouts(frame_of(after_edge), count_hidden(g3, c.cols, c.rows), "after the edge frames");

    // One arrow frame: 5 screen pixels left and up, and the picture with them.
    EXPECT_EQ(g1.scroll_x, g0.scroll_x - 5);
    EXPECT_EQ(g1.scroll_y, g0.scroll_y - 5);
    const Frame &before = frame_of(still), &after = frame_of(arrowed);
    for (int y = 40; y < 220; ++y)
        for (int x = 60; x < 700; ++x)
            ASSERT_EQ(after.at(x + 5, y + 5), before.at(x, y)) << "(" << x << ", " << y << ")";

    // Held to the end: the map's right and bottom edges just inside the view's.
    const long long w = drawn_edge_at(g2, c.cols, tile), h = drawn_edge_at(g2, c.rows, tile);
    EXPECT_GE(w - g2.scroll_x, 791);
    EXPECT_LE(w - g2.scroll_x, 796);
    EXPECT_GE(h - g2.scroll_y, 441);
    EXPECT_LE(h - g2.scroll_y, 446);
    const Hidden end = count_hidden(g2, c.cols, c.rows);
    EXPECT_EQ(end.right, 0);
    EXPECT_EQ(end.below, 0);

    // SPACE with the pointer at the left edge: 2 screen pixels a frame.
    EXPECT_EQ(g3.scroll_x, g2.scroll_x - 2 * c.space_frames);
    EXPECT_EQ(g3.scroll_y, g2.scroll_y);
}

INSTANTIATE_TEST_SUITE_P(Steps, ZoomedScrolling,
                         testing::Values(ScrollCase{0, 400, 190, 3}, ScrollCase{2, 100, 50, 3},
                                         ScrollCase{5, 30, 15, 32}),
                         [](const testing::TestParamInfo<ScrollCase>& param) { return step_name(param.param.step); });

}  // namespace
