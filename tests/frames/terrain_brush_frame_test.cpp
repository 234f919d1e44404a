// The terrain brush in the running editor, on the peer's desert example after
// `tarvilo import`: T shows the terrains, a click picks one, and a stroke, a
// rectangle and a fill paint it; each is checked against the autotile rule
// applied to the terrains the test expects (the painted cells' corners take
// the terrain, every other place keeps what the tiles claimed), each undoes in
// one step, the same strokes in two orders save equal map files, and cells
// the set has no tile for are outlined and listed by `tarvilo check`.
#include "core/editor_state.h"
#include "core/terrain_brush.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "model/autotile.h"
#include "model/terrain_set.h"

#include <gtest/gtest.h>

#include <memory>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using harness::hold;

namespace {

constexpr int tile = 32;
constexpr int desert = 1, brick = 2, cobblestone = 3, dirt = 4;
const std::vector<int> key_t = {ALLEGRO_KEY_T};
const std::vector<int> ctrl_z = {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Z};
const std::vector<int> ctrl_s = {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_S};
const std::vector<int> shift = {ALLEGRO_KEY_LSHIFT};
const std::vector<int> ctrl = {ALLEGRO_KEY_LCTRL};

int map_x(int column) { return column * tile + tile / 2; }
int map_y(int row) { return row * tile + tile / 2; }
// The terrain palette's slot of terrain t of the first set, at scale 1 and no scroll.
int slot_x(int terrain) { return 10 + 3 + (terrain - 1) * tile + tile / 2; }
constexpr int slot_y = 460 + 3 + tile / 2;

// The editor started on the map set of the working directory: frames of two
// polls each, counted from poll 1.
class Script {
public:
    // Frames with the pointer at (x, y), `buttons` and `keys` held; returns the top poll of the first.
    int frames(int x, int y, int buttons, int count, std::vector<int> keys = {}) {
        const int top = polls_ + 1;
        inputs_.push_back(hold(x, y, buttons, 2 * count, std::move(keys)));
        polls_ += 2 * count;
        return top;
    }
    int idle(int count = 1, std::vector<int> keys = {}) { return frames(700, 420, 0, count, std::move(keys)); }
    // T pressed once and let go.
    void press_t() {
        frames(700, 420, 0, 1, key_t);
        idle();
    }
    void pick(int terrain) {
        frames(slot_x(terrain), slot_y, 1, 1);
        frames(slot_x(terrain), slot_y, 0, 1);
    }
    // A drag with `buttons` through the cells given, `keys` held all along; let go over the last.
    void drag(const std::vector<std::pair<int, int>>& cells, int buttons = 1, std::vector<int> keys = {}) {
        frames(map_x(cells[0].second), map_y(cells[0].first), 0, 1, keys);
        for (auto [r, c] : cells) frames(map_x(c), map_y(r), buttons, 2, keys);
        frames(map_x(cells.back().second), map_y(cells.back().first), 0, 2);  // the release is read a frame late
    }
    // The last frame's top poll.
    int last() const { return polls_ - 1; }
    void install() const { harness::set_script(inputs_); }

private:
    std::vector<harness::Input> inputs_;
    int polls_ = 0;
};

struct Page {
    int rows = 0, cols = 0;
    std::vector<std::int32_t> cells;
    std::int32_t at(int r, int c) const { return cells[static_cast<std::size_t>(r) * cols + c]; }
    CellBlock block() { return {cells.data(), rows, cols, cols, 1, 0, 0}; }
};

Page page_now() {
    Page p{map_rows, map_cols, {}};
    for (int r = 0; r < map_rows; ++r)
        for (int c = 0; c < map_cols; ++c) p.cells.push_back(get_cell(layer1_cells, cell_index(1, r, c)));
    return p;
}

// The cells painted and the terrain each took.
struct Painted {
    std::vector<std::pair<int, int>> cells;
    std::uint8_t terrain;
};

// Checks `after` against `before` with the painting applied: a cell that shares
// no place with a painted one is as it was; every other claiming cell (and each
// painted one) holds a tile whose corners are the terrains of the expected
// field, wherever the set has one (`gaps` counts those it has not).
void expect_painted(const TerrainRule& rule, Page before, const Page& after, const std::vector<Painted>& strokes,
                    int& gaps) {
    TerrainField expected = field_from_tiles(rule, before.block());
    std::vector<std::uint8_t> near(before.cells.size(), 0), painted(before.cells.size(), 0);
    for (const Painted& p : strokes)
        for (auto [r, c] : p.cells) {
            expected.paint_cell(r, c, p.terrain);
            painted[static_cast<std::size_t>(r) * before.cols + c] = 1;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (r + dr >= 0 && c + dc >= 0 && r + dr < before.rows && c + dc < before.cols)
                        near[static_cast<std::size_t>(r + dr) * before.cols + c + dc] = 1;
        }
    gaps = 0;
    for (int r = 0; r < before.rows; ++r)
        for (int c = 0; c < before.cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * before.cols + c;
            if (!near[i] || (!painted[i] && !rule.claims(before.at(r, c)))) {
                EXPECT_EQ(after.at(r, c), before.at(r, c)) << "untouched cell " << r << "," << c;
                continue;
            }
            const TerrainId* got = rule.claims(after.at(r, c));
            ASSERT_NE(got, nullptr) << r << "," << c;
            const TerrainId want = expected.cell(r, c);
            if (rule.choose(want, 0).exact) {
                for (int place : {place_top_right, place_bottom_right, place_bottom_left, place_top_left})
                    EXPECT_EQ((*got)[place], want[place]) << "cell " << r << "," << c << " place " << place;
            } else {
                ++gaps;
            }
        }
}

class TerrainBrushFrame : public testing::Test {
protected:
    TerrainBrushFrame() {
        harness::keep_frames(400);
        const std::string import_command =
            "env -u DISPLAY " TARVILO_BINARY " import /usr/share/doc/tiled/examples/desert.tmx > import.log 2>&1";
        EXPECT_EQ(std::system(import_command.c_str()), 0) << dir.read("import.log");
        TerrainFileError error;
        EXPECT_EQ(read_terrain_file("desert-tiles.png.terrain", sets, error), TerrainFileRead::read);
        EXPECT_EQ(sets.sets.size(), 1u);
        if (!sets.sets.empty()) rule = std::make_unique<TerrainRule>(sets.sets[0]);
    }
    harness::WorkDir dir;
    TerrainSets sets;
    std::unique_ptr<TerrainRule> rule;
};

}  // namespace

// A stroke, a rectangle and a fill, each checked and each undone whole.
TEST_F(TerrainBrushFrame, StrokeRectangleAndFillFollowTheRuleAndUndoWhole) {
    ASSERT_TRUE(rule);
    Script s;
    const int start = s.idle(2);
    s.press_t();
    s.pick(dirt);
    const int picked = s.idle();
    // The pointer resting on the palette's Dirt, then on cell (3, 3) with no button down.
    const int named = s.frames(slot_x(dirt), slot_y, 0, 3);
    const int previewed = s.frames(map_x(3), map_y(3), 0, 2);
    const std::vector<std::pair<int, int>> stroke = {{3, 3}, {3, 4}, {3, 5}, {3, 6}, {4, 6}};
    s.drag(stroke);
    const int stroked = s.idle();
    s.idle(1, ctrl_z);
    const int stroke_undone = s.idle();
    s.pick(brick);
    s.drag({{8, 2}, {9, 3}, {10, 5}}, 1, shift);
    const int rectangle = s.idle();
    s.idle(1, ctrl_z);
    const int rectangle_undone = s.idle();
    s.pick(cobblestone);
    s.frames(map_x(12), map_y(1), 0, 1, ctrl);
    s.frames(map_x(12), map_y(1), 1, 2, ctrl);
    s.frames(map_x(12), map_y(1), 0, 2);
    const int filled = s.idle();
    s.idle(1, ctrl_z);
    const int fill_undone = s.idle();
    s.install();

    Page before;
    harness::at_poll(start + 2, [&] {
        before = page_now();
        EXPECT_FALSE(palette_shows_terrains);
    });
    harness::at_poll(picked, [&] {
        EXPECT_TRUE(palette_shows_terrains);
        EXPECT_EQ(picked_terrain, (PickedTerrain{0, dirt}));
    });
    // The preview is on the screen only: the cells and the view's bitmap stay as they were.
    harness::at_poll(previewed + 3, [&] { EXPECT_EQ(page_now().cells, before.cells); });
    harness::at_poll(stroked, [&] {
        int gaps = 0;
        expect_painted(*rule, before, page_now(), {{stroke, dirt}}, gaps);
        EXPECT_EQ(gaps, 0);
        Page after = page_now();
        EXPECT_NE(after.cells, before.cells);
        EXPECT_TRUE(disagreeing_cells(*rule, after.block()).empty());
    });
    harness::at_poll(stroke_undone, [&] { EXPECT_EQ(page_now().cells, before.cells); });
    harness::at_poll(rectangle, [&] {
        std::vector<std::pair<int, int>> area;
        for (int r = 8; r <= 10; ++r)
            for (int c = 2; c <= 5; ++c) area.emplace_back(r, c);
        int gaps = 0;
        expect_painted(*rule, before, page_now(), {{area, brick}}, gaps);
        EXPECT_EQ(gaps, 0);
    });
    harness::at_poll(rectangle_undone, [&] { EXPECT_EQ(page_now().cells, before.cells); });
    harness::at_poll(filled, [&] {
        // The cells joined to (1, 12) through their sides whose tiles claim the same corners as it.
        const TerrainId* seed = rule->claims(before.at(1, 12));
        ASSERT_NE(seed, nullptr);
        std::vector<std::uint8_t> seen(before.cells.size(), 0);
        std::vector<std::pair<int, int>> area, todo{{1, 12}};
        seen[1 * before.cols + 12] = 1;
        while (!todo.empty()) {
            auto [r, c] = todo.back();
            todo.pop_back();
            area.emplace_back(r, c);
            for (auto [dr, dc] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const int r2 = r + dr, c2 = c + dc;
                if (r2 < 0 || c2 < 0 || r2 >= before.rows || c2 >= before.cols) continue;
                const TerrainId* t = rule->claims(before.at(r2, c2));
                bool same = t != nullptr;
                for (int p : {1, 3, 5, 7}) same = same && (*t)[p] == (*seed)[p];
                if (!same || seen[static_cast<std::size_t>(r2) * before.cols + c2]) continue;
                seen[static_cast<std::size_t>(r2) * before.cols + c2] = 1;
                todo.emplace_back(r2, c2);
            }
        }
        EXPECT_GT(area.size(), 20u);
        int gaps = 0;
        expect_painted(*rule, before, page_now(), {{area, cobblestone}}, gaps);
        // The fill reaches the walls of brick, and no tile has cobblestone beside brick: those cells are noted.
        EXPECT_GT(gaps, 0);
        EXPECT_EQ(terrain_gaps.size(), static_cast<std::size_t>(gaps));
    });
    harness::at_poll(fill_undone, [&] { EXPECT_EQ(page_now().cells, before.cells); });
    ASSERT_EQ(run_program(ProgramStart::map_set), 0);

    // The terrain palette shows the terrains' own tiles (Dirt is tile 14) where the tiles were.
    const harness::Frame& palette = harness::frame_of(picked);
    const harness::Frame& tiles = harness::frame_of(start + 2);
    int differing = 0;
    for (int y = 463; y < 463 + tile; ++y)
        for (int x = 13; x < 13 + 4 * tile; ++x) differing += !(palette.at(x, y) == tiles.at(x, y));
    EXPECT_GT(differing, tile * tile);
    // The name of the terrain under the pointer along the palette's foot (the pointer read a frame
    // late, the palette drawn into its bitmap for the next frame).
    const harness::Frame& name_shown = harness::frame_of(named + 4);
    int name_pixels = 0;
    for (int y = 460 + 130 - 18; y < 590; ++y)
        for (int x = 10; x < 410; ++x) name_pixels += name_shown.at(x, y) == harness::Rgb{230, 230, 200};
    EXPECT_GT(name_pixels, 30);

    // Preview: at half alpha, the tiles the stroke's first cell writes, over (3, 3) and the cells
    // around it: half-way between the frame before and the painted one's tile (where it only
    // paints (3, 3) and its neighbours above and left, which the rest of the stroke leaves).
    const harness::Frame& with = harness::frame_of(previewed + 2);
    const harness::Frame& painted = harness::frame_of(stroked);
    int checked = 0;
    for (auto [r, c] : std::vector<std::pair<int, int>>{{3, 3}, {2, 2}, {2, 3}, {3, 2}}) {
        for (int dy = 4; dy < tile - 4; dy += 9)
            for (int dx = 4; dx < tile - 4; dx += 9) {
                const int x = c * tile + dx, y = r * tile + dy;
                const harness::Rgb a = tiles.at(x, y), b = painted.at(x, y), seen = with.at(x, y);
                EXPECT_NEAR(seen.r, (a.r + b.r) / 2, 3) << x << "," << y;
                EXPECT_NEAR(seen.g, (a.g + b.g) / 2, 3) << x << "," << y;
                ++checked;
            }
    }
    EXPECT_EQ(checked, 4 * 9);
    if (std::getenv("TARVILO_KEEP_TMP")) {
        harness::write_png(with, dir.path() / "preview.png");
        harness::write_png(name_shown, dir.path() / "name.png");
        harness::write_png(harness::frame_of(start), dir.path() / "before.png");
        harness::write_png(harness::frame_of(stroked), dir.path() / "after-stroke.png");
        harness::write_png(harness::frame_of(rectangle), dir.path() / "rectangle.png");
        harness::write_png(harness::frame_of(filled), dir.path() / "fill.png");
    }
}

// Two strokes that share the cell between them, painted in either order, save the same map files.
TEST_F(TerrainBrushFrame, TheSameStrokesInEitherOrderSaveEqualMaps) {
    ASSERT_TRUE(rule);
    Script s;
    s.idle(2);
    s.press_t();
    s.pick(dirt);
    // a's corners and b's are apart; cells (8, 7) and (8, 8) share corners with both. b holds a
    // plant on sand (tile 37), which the rule's pick for plain sand there replaces.
    const std::vector<std::pair<int, int>> a = {{6, 6}, {7, 7}}, b = {{9, 8}};
    ASSERT_NE(rule->choose({0, desert, 0, desert, 0, desert, 0, desert}, cell_position_hash(1, 9, 8)).tile, 37);
    s.drag(a);
    s.drag(b, 2);  // the right button: the set's first terrain, desert
    s.pick(brick);
    s.drag({{12, 2}});
    s.idle(1, ctrl_s);
    const int first_saved = s.idle();
    for (int i = 0; i < 3; ++i) {
        s.idle(1, ctrl_z);
        s.idle();
    }
    const int undone = s.idle();
    s.drag({{12, 2}});
    s.pick(dirt);
    s.drag(b, 2);
    s.drag(a);
    s.idle(1, ctrl_s);
    s.idle();
    s.install();
    std::string first;
    Page before;
    harness::at_poll(3, [&] { before = page_now(); });
    harness::at_poll(first_saved, [&] { first = dir.read("map1.txt"); });
    harness::at_poll(undone, [&] { EXPECT_EQ(page_now().cells, before.cells); });
    ASSERT_EQ(run_program(ProgramStart::map_set), 0);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(dir.read("map1.txt"), first);
}

// Brick painted beside dirt needs corners of both, which no desert tile has:
// those cells are outlined until painted again, and `tarvilo check` lists them.
TEST_F(TerrainBrushFrame, CellsWithoutATileAreOutlinedAndListedByCheck) {
    ASSERT_TRUE(rule);
    Script s;
    s.idle(2);
    s.press_t();
    s.pick(dirt);
    s.drag({{5, 5}});
    s.pick(brick);
    s.drag({{5, 6}});
    const int outlined = s.idle();
    s.idle(1, ctrl_s);
    s.idle();
    s.pick(desert);
    s.drag({{5, 5}, {5, 6}});
    const int repainted = s.idle();
    s.install();
    std::size_t gaps_seen = 0;
    harness::at_poll(outlined, [&] { gaps_seen = terrain_gaps.size(); });
    ASSERT_EQ(run_program(ProgramStart::map_set), 0);
    EXPECT_GT(gaps_seen, 0u);
    // Orange outlines along the cells between the two.
    const harness::Frame& frame = harness::frame_of(outlined);
    int orange = 0;
    for (int y = 4 * tile; y < 7 * tile; ++y)
        for (int x = 4 * tile; x < 8 * tile; ++x) orange += frame.at(x, y) == harness::Rgb{255, 160, 0};
    EXPECT_GT(orange, 4 * tile);
    const harness::Frame& later = harness::frame_of(repainted);
    int orange_later = 0;
    for (int y = 0; y < 450; ++y)
        for (int x = 0; x < 800; ++x) orange_later += later.at(x, y) == harness::Rgb{255, 160, 0};
    EXPECT_EQ(orange_later, 0);
    // The map saved while they were there: check names them.
    const std::string check_command = "env -u DISPLAY " TARVILO_BINARY " check > check.log 2>&1";
    EXPECT_EQ(std::system(check_command.c_str()), 0);
    const std::string log = dir.read("check.log");
    EXPECT_NE(log.find("where no tile of the set has their terrains (the nearest is shown): "), std::string::npos)
        << log;
}

// With no terrain file, T shows the one line saying how to make one, and back again.
TEST_F(TerrainBrushFrame, WithoutATerrainFileTSaysHowToMakeOne) {
    std::filesystem::remove("desert-tiles.png.terrain");
    Script s;
    const int tiles = s.idle(2);
    s.press_t();
    const int message = s.idle();
    s.press_t();
    const int back = s.idle();
    s.install();
    ASSERT_EQ(run_program(ProgramStart::map_set), 0);
    const harness::Frame& a = harness::frame_of(tiles + 2);
    const harness::Frame& m = harness::frame_of(message);
    const harness::Frame& b = harness::frame_of(back);
    // The tiles as they were, away from the selected tile's blinking frame.
    int text = 0, same = 0;
    for (int y = 460; y < 590; ++y)
        for (int x = 10; x < 410; ++x) {
            text += m.at(x, y) == harness::Rgb{230, 230, 200};
            if (x > 60) same += a.at(x, y) == b.at(x, y);
        }
    EXPECT_GT(text, 50);
    EXPECT_EQ(same, 349 * 130);
    EXPECT_FALSE(palette_shows_terrains);
    if (std::getenv("TARVILO_KEEP_TMP")) {
        harness::write_png(a, dir.path() / "tiles.png");
        harness::write_png(m, dir.path() / "no-terrain.png");
        harness::write_png(b, dir.path() / "back.png");
    }
}
