// Each view and screen, called over the running editor with a pointer of the
// test's choosing, returns what the pointer asks for and leaves the editor's
// state as it found it: only the loop acts on what was asked.
#include "core/editor_state.h"
#include "core/input.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "panel_buttons.h"
#include "screens/chooser_rules.h"
#include "screens/screens.h"
#include "views/control_rules.h"
#include "views/views.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using harness::EditorScript;

namespace {

// What a view or screen must leave alone: the map, the layers and pages shown,
// the tile-set, the selection and the brush, the scroll offsets and `command`.
struct EditorState {
    int rows, cols, tile_w, tile_h, pages;
    std::string tileset_name;
    ALLEGRO_BITMAP* tileset;
    int page, layer, count;
    bool hidden[4];
    int selected, brush_version;
    int view_x, view_y, palette_x, palette_y;
    int command_now;
    std::vector<std::int32_t> cells;  // the first cells of the current page of each layer
    bool operator==(const EditorState&) const = default;
};

void PrintTo(const EditorState& s, std::ostream* out) {
    *out << "map " << s.cols << "x" << s.rows << " tiles " << s.tile_w << "x" << s.tile_h << " pages " << s.pages
         << " tile-set " << s.tileset_name << " page " << s.page << " layer " << s.layer << " count " << s.count
         << " hidden " << s.hidden[1] << s.hidden[2] << s.hidden[3] << " selected " << s.selected << " brush v"
         << s.brush_version << " view " << s.view_x << "," << s.view_y << " palette " << s.palette_x << ","
         << s.palette_y << " command " << s.command_now;
}

EditorState editor_state() {
    EditorState s{map_rows,
                  map_cols,
                  tile_width,
                  tile_height,
                  page_count,
                  map_document.tileset_name,
                  tileset_bitmap,
                  current_page,
                  active_layer,
                  tile_count,
                  {layer_hidden[0], layer_hidden[1], layer_hidden[2], layer_hidden[3]},
                  selected_tile,
                  brush_version,
                  view_scroll_x,
                  view_scroll_y,
                  palette_scroll_x,
                  palette_scroll_y,
                  command,
                  {}};
    for (int layer = 1; layer <= 3; ++layer)
        for (int column = 0; column < 10; ++column)
            s.cells.push_back(get_cell(*layer_cells(layer), cell_index(current_page, 0, column)));
    return s;
}

// Calls `probe` with the pointer as a frame's first poll would have seen it:
// at (x, y) with `buttons` down, pressed in this frame; then puts the pointer back.
void with_pointer(int x, int y, int buttons, const std::function<void()>& probe) {
    const int old_x = mouse_x, old_y = mouse_y, old_buttons = mouse_buttons, old_state = mouse_state.buttons;
    mouse_x = x;
    mouse_y = y;
    mouse_buttons = buttons;
    mouse_state.buttons = buttons;
    reset_frame_keys();
    note_frame_keys();
    probe();
    mouse_x = old_x;
    mouse_y = old_y;
    mouse_buttons = old_buttons;
    mouse_state.buttons = old_state;
}

// Runs the editor on a chosen tile-set with a tile painted at the map's
// corner, and calls `probe` at the top of a later editor frame with the
// pointer at (x, y), checking that the editor's state is as it was.
void probe_editor(int x, int y, int buttons, const std::function<void()>& probe) {
    harness::use_tileset("tiles.png", 60, 60, 8, 4);
    EditorScript s;
    s.idle(300, 300, 1);
    s.paint(10, 10);
    const int at = s.idle(300, 300, 2);
    bool probed = false;
    harness::at_poll(at, [&] {
        EditorState before{};
        with_pointer(x, y, buttons, [&] {
            before = editor_state();
            probe();
            EXPECT_EQ(editor_state(), before) << "the view changed the editor's state";
        });
        probed = true;
    });
    s.install();
    ASSERT_EQ(run_program(), 0);
    EXPECT_TRUE(probed);
}

struct PanelCase {
    const char* what;
    int x, y, buttons;
    int hovered;
    LayerRequest layers;
};

std::ostream& operator<<(std::ostream& out, const PanelCase& c) { return out << c.what; }

const PanelCase panel_cases[] = {
    {"SavePointed", harness::buttons::save_x, harness::buttons::save_y, 0, save_command, {}},
    {"QuitClicked", harness::buttons::quit_x, harness::buttons::quit_y, 1, quit_command, {}},
    {"Layer2Clicked", 738, 502, 1, layer_command(2), {0, 2}},
    {"Layer3RightClicked", 768, 502, 2, layer_command(3), {3, 0}},
    {"Layer3Pointed", 768, 502, 0, layer_command(3), {}},
    {"NothingPointed", 300, 300, 1, no_command, {}},
};

struct PageCase {
    const char* what;
    int x, buttons;
    int hovered, step;
};

std::ostream& operator<<(std::ostream& out, const PageCase& c) { return out << c.what; }

// Page 1 of layer 1, which holds a tile: the next page may open, there is no previous one.
const PageCase page_cases[] = {
    {"NextClicked", 774, 1, next_page_command, 1},
    {"NextPointed", 774, 0, next_page_command, 0},
    {"PreviousClickedOnPage1", 723, 1, previous_page_command, 0},
};

class ViewRequests : public testing::Test {
protected:
    harness::WorkDir dir;
};

class PanelRequests : public testing::TestWithParam<PanelCase> {
protected:
    harness::WorkDir dir;
};

class PageRequests : public testing::TestWithParam<PageCase> {
protected:
    harness::WorkDir dir;
};

}  // namespace

TEST_P(PanelRequests, TheButtonsAndLayerSelectorSayWhatWasAsked) {
    const PanelCase& c = GetParam();
    PanelButtons asked;
    probe_editor(c.x, c.y, c.buttons, [&] { asked = update_panel_buttons(); });
    EXPECT_EQ(asked.hovered, c.hovered);
    EXPECT_EQ(asked.layers.toggle_hidden, c.layers.toggle_hidden);
    EXPECT_EQ(asked.layers.make_active, c.layers.make_active);
}

INSTANTIATE_TEST_SUITE_P(Pointers, PanelRequests, testing::ValuesIn(panel_cases),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_P(PageRequests, TheNavigatorAsksForAStepItMayTake) {
    const PageCase& c = GetParam();
    int hovered = 0, step = 0;
    probe_editor(c.x, 470, c.buttons, [&] { step = update_panel_pages(hovered); });
    EXPECT_EQ(hovered, c.hovered);
    EXPECT_EQ(step, c.step);
}

INSTANTIATE_TEST_SUITE_P(Pointers, PageRequests, testing::ValuesIn(page_cases),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(ViewRequests, ThePalettePicksATileOrABlock) {
    // Tiles of 60 pixels (the menu's first tile size) from the palette's corner at
    // (10, 460): tile 2 of row 1 is tile 10.
    PalettePick pick;
    probe_editor(10 + 2 * 60 + 5, 460 + 60 + 5, 1, [&] { pick = read_tile_palette(); });
    EXPECT_EQ(pick.kind, PalettePick::block);  // a press starts a drag, a block of one tile so far
    EXPECT_EQ(pick.tile, 10);
    EXPECT_EQ(pick.brush.width, 1);
    EXPECT_EQ(pick.brush.height, 1);
}

TEST_F(ViewRequests, TheMenuReturnsTheSizesAStepAsksFor) {
    harness::use_tileset("tiles.png", 60, 60, 8, 4);
    MenuSizes asked{};
    MenuSizes held{};
    MenuRequest request;
    EditorState before{}, after{};
    // The menu's first frame has read its input; its second poll is the probe's.
    harness::at_poll(2, [&] {
        with_pointer(0, 0, 1, [&] {
            before = editor_state();
            held = current_menu_sizes();
            asked = read_menu_sizes(2);  // the tile width's right arrow, clicked
            after = editor_state();
        });
    });
    std::vector<harness::Input> script = harness::leave_menu();
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(asked.tile_width, held.tile_width + 1);
    EXPECT_EQ(asked.tile_height, held.tile_height);
    EXPECT_EQ(after, before);
}

// The file chooser, run over the menu with a click on its one listed image,
// returns that image and its name; the tile-set stays the loop's to change.
TEST_F(ViewRequests, TheFileChooserReturnsTheImageClicked) {
    harness::write_tileset("tiles.png", 20, 20, 4, 2);
    harness::set_directory_listing({"tiles.png"});
    const int row_y = file_list_top(1) + file_row_height + 29;  // the middle of row 1
    std::string chosen_name;
    int chosen_width = 0;
    EditorState before{}, after{};
    // The chooser's polls come from the script before the menu's first poll reads it.
    harness::at_poll(1, [&] {
        before = editor_state();
        const TilesetChoice choice = choose_tileset_file();
        after = editor_state();
        chosen_name = choice.name;
        if (choice.image) {
            chosen_width = al_get_bitmap_width(choice.image);
            al_destroy_bitmap(choice.image);
        }
    });
    harness::set_script({harness::hold(400, row_y, 0, 2), harness::hold(400, row_y, 1, 2)});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(chosen_name, "tiles.png");
    EXPECT_EQ(chosen_width, 80);
    EXPECT_EQ(after, before);
}
