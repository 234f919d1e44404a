// Tile art with colour kept under alpha 0 and half-transparent pixels, reaching
// the screen every way a tile-set can (Load, `tarvilo edit`, R on the menu,
// the file chooser, undo and redo of a Load): every frame shows the image's
// straight alpha composited over what lies under it, as computed here from the
// file's own pixels, in the map view and in the palette.
#include "cli/commands.h"
#include "core/editor_state.h"
#include "core/recovery.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "model/recovery_set.h"
#include "panel_buttons.h"
#include "screens/chooser_rules.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using harness::hold;
using harness::Input;
using harness::Rgb;

namespace {

using namespace harness::buttons;

constexpr int tile = 32;
struct Rgba {
    int r, g, b, a;
};
constexpr Rgba base{40, 120, 200, 255};  // tile 0, opaque all over
// Tile 1, by quadrant: white under alpha 0, half-transparent red, magenta under
// alpha 0 (as sheets made by other tools hold it), green at alpha 200.
constexpr Rgba quadrant[4] = {{255, 255, 255, 0}, {255, 0, 0, 127}, {255, 0, 255, 0}, {0, 255, 0, 200}};
// Points of tile 1 well inside each quadrant, relative to the tile's corner.
constexpr int probe_u[4] = {8, 24, 8, 24}, probe_v[4] = {8, 8, 24, 24};

// Writes the 2 x 1 tile-set as a PNG holding exactly these straight pixels.
void write_art_tileset(const std::string& name) {
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, atexit));
    ASSERT_TRUE(al_is_image_addon_initialized() || al_init_image_addon());
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);  // the lock writes the words as they are
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(2 * tile, tile);
    ASSERT_NE(bitmap, nullptr);
    ALLEGRO_LOCKED_REGION* lock = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
    ASSERT_NE(lock, nullptr);
    for (int y = 0; y < tile; ++y)
        for (int x = 0; x < 2 * tile; ++x) {
            const Rgba& c = x < tile ? base : quadrant[(y >= tile / 2) * 2 + (x - tile >= tile / 2)];
            auto* p = static_cast<unsigned char*>(lock->data) + static_cast<long>(y) * lock->pitch + 4 * x;
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    al_unlock_bitmap(bitmap);
    ASSERT_TRUE(al_save_bitmap(name.c_str(), bitmap));
    al_destroy_bitmap(bitmap);
    al_restore_state(&state);
}

// The straight-alpha composite of c over an opaque colour, per channel.
Rgb over(const Rgba& c, const std::array<double, 3>& under) {
    auto mix = [&](int s, double d) { return static_cast<int>(std::lround((s * c.a + d * (255 - c.a)) / 255.0)); };
    return {mix(c.r, under[0]), mix(c.g, under[1]), mix(c.b, under[2])};
}

// One dim (black at alpha 50) keeps 205/255 of a colour.
std::array<double, 3> dimmed(const Rgba& c) { return {c.r * 205 / 255.0, c.g * 205 / 255.0, c.b * 205 / 255.0}; }

// Within 2 per channel: the display rounds the premultiplied pixel and the dim on the way.
void expect_near(const Rgb& shown, const Rgb& expected, const std::string& where) {
    const int d =
        std::max({std::abs(shown.r - expected.r), std::abs(shown.g - expected.g), std::abs(shown.b - expected.b)});
    EXPECT_LE(d, 2) << where << ": shown " << shown << ", straight alpha gives " << expected;
}

// Map sets: 6 x 4 cells of 32 pixels, layer 1 all tile 0, layer 2 tile 1 in
// cell (1, 2) and nothing else.
std::string layer_text(int layer) {
    std::string text = "1\r\n";
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 6; ++col) text += layer == 1 ? "  0 " : row == 1 && col == 2 ? "  1 " : " -1 ";
        text += "\r\n";
    }
    return text;
}
void write_map_set(const harness::WorkDir& dir, const std::string& folder = ".") {
    dir.write(folder + "/map1.txt", "art.png\r\n32 32 6 4 1\r\n" + layer_text(1));
    dir.write(folder + "/map2.txt", layer_text(2));
}

// The frame's tile-1 quadrants in the map view's cell (row, col) on layer 2
// over layer 1's tile 0 dimmed once, or (layer 1 alone) over the black view.
void expect_view_cell(const harness::Frame& frame, int row, int col, bool over_tile0, const std::string& way) {
    for (int q = 0; q < 4; ++q) {
        const int x = col * tile + 1 + probe_u[q], y = row * tile + 1 + probe_v[q];
        const Rgb expected = over(quadrant[q], over_tile0 ? dimmed(base) : std::array<double, 3>{0, 0, 0});
        expect_near(frame.at(x, y), expected, way + ", map view, quadrant " + std::to_string(q));
    }
}

// The palette shows tile 1 second, at scale 1, over its background (44, 66, 66).
void expect_palette(const harness::Frame& frame, const std::string& way) {
    for (int q = 0; q < 4; ++q) {
        const int x = 10 + 3 + tile + probe_u[q], y = 460 + 3 + probe_v[q];
        expect_near(frame.at(x, y), over(quadrant[q], {44, 66, 66}), way + ", palette, quadrant " + std::to_string(q));
    }
    const int x = 10 + 3 + 16, y = 460 + 3 + 16;  // tile 0 stays as it is
    expect_near(frame.at(x, y), {base.r, base.g, base.b}, way + ", palette, tile 0");
}

class StraightAlpha : public testing::Test {
protected:
    void SetUp() override {
        write_art_tileset("art.png");
        harness::keep_frames(2);
        harness::on_frame([this](const harness::Frame& f) { last = f; });
    }
    harness::WorkDir dir;
    harness::Frame last;  // the last frame shown before the program ended
};

// Clicks the layer-2 button, then rests the pointer on the readout box.
void show_layer2_and_rest(harness::EditorScript& s) {
    s.click(738, 502);
    s.idle(500, 530, 4);
}

}  // namespace

TEST_F(StraightAlpha, Load) {
    write_map_set(dir);
    harness::EditorScript s;
    s.idle(500, 530, 1);
    s.click(load_x, load_y);
    s.raw(hold(load_x, load_y, 0, 3));
    s.resume_editor();
    show_layer2_and_rest(s);
    s.install();
    ASSERT_EQ(run_program(), 0);
    ASSERT_EQ(map_document.tileset_name, "art.png");
    ASSERT_EQ(active_layer, 2);
    expect_view_cell(last, 1, 2, true, "Load");
    expect_palette(last, "Load");
}

// The command line checks the map set (reading the image its own way) in the
// same process before the editor starts on it, as main() runs them.
TEST_F(StraightAlpha, Edit) {
    write_map_set(dir);
    const char* argv[] = {"tarvilo", "edit"};
    ASSERT_EQ(run_command_line(2, const_cast<char**>(argv)), start_editor_on_map_set);
    harness::set_script({hold(500, 530, 0, 8)});
    ASSERT_EQ(run_program(ProgramStart::map_set), 0);
    ASSERT_EQ(active_layer, 2) << "the map opens on its highest layer with a tile";
    expect_view_cell(last, 1, 2, true, "edit");
    expect_palette(last, "edit");

    // And the same pixels as `render --view` of the map set, within 1.
    const std::string render = "env -u DISPLAY " TARVILO_BINARY " render --view -o view.png";
    ASSERT_EQ(std::system(render.c_str()), 0);
    ALLEGRO_BITMAP* rendered = al_load_bitmap_flags("view.png", ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    ASSERT_NE(rendered, nullptr);
    const harness::Frame cli = harness::capture_bitmap(rendered);
    al_destroy_bitmap(rendered);
    ASSERT_EQ(cli.width, 6 * tile);
    ASSERT_EQ(cli.height, 4 * tile);
    for (int y = 0; y < cli.height; ++y)
        for (int x = 0; x < cli.width; ++x) {
            const Rgb a = last.at(x, y), b = cli.at(x, y);
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            ASSERT_LE(d, 1) << "pixel (" << x << ", " << y << "): the editor after edit " << a << ", render --view "
                            << b;
        }
}

TEST_F(StraightAlpha, RestoreOnTheMenu) {
    const std::string set = "20250101-100000-11";
    fs::create_directories(dir.path() / recovery_root / set);
    write_map_set(dir, recovery_set_dir(set));
    std::vector<Input> script = {hold(100, 100, 0, 3), hold(100, 100, 0, 2, {ALLEGRO_KEY_R}), hold(100, 100, 0, 3)};
    for (const Input& input : harness::leave_menu()) script.push_back(input);
    script.push_back(hold(500, 530, 0, 2));
    script.push_back(hold(738, 502, 1, 1));
    script.push_back(hold(738, 502, 0, 1));
    script.push_back(hold(500, 530, 0, 8));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    ASSERT_EQ(current_recovery_set(), set);
    ASSERT_EQ(active_layer, 2);
    expect_view_cell(last, 1, 2, true, "R on the menu");
    expect_palette(last, "R on the menu");
}

// Chosen in the file chooser, then tile 1 picked in the palette and painted on
// layer 1 of the empty map, over the black of the view.
TEST_F(StraightAlpha, ChooserThenPaint) {
    harness::set_directory_listing({"art.png"});
    // The tile size the menu's steppers would be set to (their stepping is the menu's own test).
    harness::at_poll(1, [] { tile_width = tile_height = tile; });
    std::vector<Input> script = {hold(575, 175, 0, 1), hold(575, 175, 1, 1), hold(575, 175, 0, 1)};
    const int row = file_list_top(1) + 18 * 1 + 29;
    for (const Input& input : {hold(400, row, 0, 3), hold(400, row, 1, 1), hold(400, row, 0, 1), hold(300, 300, 0, 2)})
        script.push_back(input);
    harness::set_script(script);
    harness::EditorScript s;
    s.idle(500, 530, 1);
    s.raw(hold(10 + 3 + tile + 16, 460 + 3 + 16, 1, 4));  // tile 1 in the palette
    s.raw(hold(10 + 3 + tile + 16, 460 + 3 + 16, 0, 2));
    s.idle(500, 530, 1);
    s.paint(2 * tile + 16, 1 * tile + 16);
    s.idle(500, 530, 4);
    for (const Input& input : s.inputs()) harness::add_input(input);
    ASSERT_EQ(run_program(), 0);
    ASSERT_EQ(map_document.tileset_name, "art.png");
    ASSERT_EQ(layer1_cells[cell_index(1, 1, 2)], 1);
    expect_view_cell(last, 1, 2, false, "the chooser");
    expect_palette(last, "the chooser");
}

// Undoing the Load brings back the placeholder; redoing it reads the image again.
TEST_F(StraightAlpha, LoadUndoneAndRedone) {
    write_map_set(dir);
    harness::EditorScript s;
    s.idle(500, 530, 1);
    s.click(load_x, load_y);
    s.raw(hold(load_x, load_y, 0, 3));
    s.resume_editor();
    s.idle(500, 530, 1, {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Z});
    s.idle(500, 530, 2);
    s.idle(500, 530, 1, {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Y});
    s.idle(500, 530, 2);
    show_layer2_and_rest(s);
    s.install();
    ASSERT_EQ(run_program(), 0);
    ASSERT_EQ(map_document.tileset_name, "art.png");
    ASSERT_EQ(active_layer, 2);
    expect_view_cell(last, 1, 2, true, "redone Load");
    expect_palette(last, "redone Load");
}
