// The cells a merge left in conflict inside the editor: outlined in red on
// the map view once the set is loaded, visited with N (page, layer and scroll
// follow, entries outside the map passed over), and gone after a Save.
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "model/map_set.h"
#include "panel_buttons.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using harness::EditorScript;
using harness::Frame;
using harness::hold;
using harness::Rgb;

namespace {

using namespace harness::buttons;
const Rgb conflict_red{255, 60, 60};

struct Seen {
    int page = 0, layer = 0, scroll_x = 0, scroll_y = 0;
    Rgb outline, beside;  // the left edge of the first listed cell's box, and of its right neighbour's
    Rgb far_outline;      // the left edge of the second listed cell when scrolled to it
};

TEST(MergeConflictsFrame, OutlinedVisitedWithNAndGoneAfterSave) {
    harness::WorkDir dir;
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    // A 20 x 10 map of two pages: the list names a cell of each and one outside the map.
    auto doc = std::make_unique<MapDocument>();
    doc->tileset_name = "tiles.png";
    doc->size = MapSize{60, 60, 20, 10, 2};
    for (int page = 1; page <= 2; ++page)
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 20; ++col) set_cell(doc->layer(1), cell_index(page, row, col), (row + col) % 8);
    ASSERT_TRUE(save_map_set(*doc, false));
    dir.write(".tarvilo-conflicts",
              "map1.txt: layer 1, page 1, row 1, column 2: base 3, ours 4, theirs 5\n"
              "map3.txt: layer 1, page 1, row 1, column 3: base 3, ours 4, theirs 5\n"  // layer and file disagree
              "map1.txt: layer 1, page 1, row 50, column 3: base 3, ours 4, theirs 5\n"
              "map2.txt: layer 2, page 2, row 8, column 17: base empty, ours 1, theirs 2\n");

    EditorScript s;
    s.idle(300, 300, 1);
    s.click(load_x, load_y);
    s.raw(hold(load_x, load_y, 0, 1));  // the release wait polls once
    s.resume_editor();
    const int loaded = s.idle(300, 300, 1);
    s.idle(300, 300, 1, {ALLEGRO_KEY_N});
    const int first_n = s.idle(300, 300, 1);
    s.idle(300, 300, 1, {ALLEGRO_KEY_N});
    const int second_n = s.idle(300, 300, 1);
    s.idle(300, 300, 1, {ALLEGRO_KEY_N});
    const int third_n = s.idle(300, 300, 1);
    s.click(save_x, save_y);
    s.raw(hold(save_x, save_y, 0, 1));
    s.resume_editor();
    const int saved = s.idle(300, 300, 1);

    std::map<int, Seen> shown;
    harness::on_frame([&shown](const Frame& frame) {
        shown[frame.poll] = {current_page,
                             active_layer,
                             view_scroll_x,
                             view_scroll_y,
                             frame.at(122, 90),
                             frame.at(182, 90),
                             frame.at(17 * 60 - view_scroll_x + 2, 8 * 60 - view_scroll_y + 30)};
    });
    s.install();
    ASSERT_EQ(run_program(), 0);

    const Seen& at_load = shown.at(loaded + 1);
    EXPECT_EQ(at_load.outline, conflict_red);
    EXPECT_NE(at_load.beside, conflict_red) << "an entry whose file is of another layer is passed over";
    EXPECT_EQ(at_load.page, 1);

    const Seen& n1 = shown.at(first_n + 1);  // the first listed cell, in sight already
    EXPECT_EQ(n1.page, 1);
    EXPECT_EQ(n1.layer, 1);
    EXPECT_EQ(n1.scroll_x, 0);
    EXPECT_EQ(n1.outline, conflict_red);

    const Seen& n2 = shown.at(second_n + 1);
    EXPECT_EQ(n2.page, 2);
    EXPECT_EQ(n2.layer, 2);
    EXPECT_EQ(n2.scroll_x, 400) << "scrolled as far right as the map goes";
    EXPECT_EQ(n2.scroll_y, 150);
    EXPECT_EQ(n2.far_outline, conflict_red);

    const Seen& n3 = shown.at(third_n + 1);  // the entry outside the map is passed over: back to the first
    EXPECT_EQ(n3.page, 1);
    EXPECT_EQ(n3.layer, 1);
    EXPECT_EQ(n3.scroll_x, 0);
    EXPECT_EQ(n3.scroll_y, 0);
    EXPECT_EQ(n3.outline, conflict_red);

    EXPECT_FALSE(dir.exists(".tarvilo-conflicts"));
    EXPECT_NE(shown.at(saved + 1).outline, conflict_red);
}

}  // namespace
