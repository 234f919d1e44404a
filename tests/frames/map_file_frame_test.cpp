// Saving and loading inside the editor's frame: the boxes and their colours,
// the flip and half-second pause of the confirmations, the wait for the
// button's release, the red boxes that change nothing, and the loaded state.
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "model/file_calls.h"
#include "model/map_set.h"
#include "panel_buttons.h"
#include "text_probe.h"
#include "unusual_files.h"
#include "views/map_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using harness::hold;
using harness::Input;
using harness::Rgb;

namespace {

using namespace harness::buttons;
// Frames poll twice: polls 4 and 5 make the first editor frame, 6 and 7 the
// second. Pressing from poll 6 on, the control-panel poll 7 is the first
// that sees the left button down (one poll late), so the command runs there.
constexpr int command_poll = 7;

class MapFileFrame : public testing::Test {
protected:
    // Holds the left button on a command button for `pressed` polls from poll 6,
    // then lets go for `released` polls; the control panel sets the command.
    void press(int x, int y, int pressed, int released = 6) {
        std::vector<Input> script = harness::leave_menu();
        script.push_back(hold(x, y, 0, 2));
        script.push_back(hold(x, y, 1, pressed));
        script.push_back(hold(x, y, 0, released));
        harness::set_script(script);
    }
    // Runs fn in the first editor frame, before the command acts, and renders the
    // map view again so that the tile count (and with it the pages in use) sees it.
    static void before_command(std::function<void()> fn) {
        harness::at_poll(4, [fn = std::move(fn)] {
            fn();
            render_map_view();
        });
    }

    static int count_pauses(double seconds) {
        const std::vector<double>& p = harness::pauses();
        return static_cast<int>(std::count(p.begin(), p.end(), seconds));
    }

    harness::WorkDir dir;
};

const Rgb red_fill{150, 20, 20};
const Rgb red_box_grey{180, 180, 180};

void expect_red_box(const harness::Frame& frame, int bottom, const std::string& text) {
    EXPECT_EQ(frame.at(260, bottom - 6), red_fill);
    EXPECT_EQ(frame.at(540, 240), red_fill);
    EXPECT_EQ(frame.at(250, 250), red_box_grey);
    EXPECT_EQ(frame.at(400, bottom), red_box_grey);
    EXPECT_NE(frame.at(400, bottom + 3), red_box_grey) << "the box ends at y = " << bottom;
    EXPECT_NE(frame.at(400, bottom + 3), red_fill) << "the box ends at y = " << bottom;
    EXPECT_TRUE(
        harness::text_shown(frame, 20, 400, bottom == 270 ? 238 : 236, ALLEGRO_ALIGN_CENTRE, text, red_box_grey))
        << text;
}

// The red box of a failed save: its text, and under it in yellow the cause.
void expect_save_failed_box(const harness::Frame& frame, const std::string& cause) {
    expect_red_box(frame, 290, ui_text[text_save_failed]);
    EXPECT_TRUE(harness::text_shown(frame, 20, 400, 260, ALLEGRO_ALIGN_CENTRE, cause, Rgb{220, 220, 20})) << cause;
}

// The names in the working directory besides the text table and the font.
std::set<std::string> map_dir_names(const harness::WorkDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
    names.erase("txt88.txt");
    names.erase("arialbd.ttf");
    return names;
}

// File calls that make nothing happen after the temporaries are written: the
// renames and removals are skipped, and with `journal` false the journal
// cannot be made. A save through them leaves the files of a save killed just
// after its journal was written, or just before.
bool journal_made = true;
int skip_link(const char*, const char*) { return 0; }
int skip_rename(const char*, const char*) { return 0; }
int skip_unlink(const char*) { return 0; }
int open_but_no_journal(const char* path, int flags, mode_t mode) {
    if (!journal_made && std::string(path).ends_with(save_journal_name)) {
        errno = EIO;
        return -1;
    }
    return real_file_calls.open(path, flags, mode);
}

// Leaves in the working directory what a save of a one-cell map holding
// `tile` leaves when it is killed; the grids are as before afterwards.
void leave_interrupted_save(int tile, bool journal) {
    journal_made = journal;
    file_calls = real_file_calls;
    file_calls.open = open_but_no_journal;
    file_calls.link = skip_link;
    file_calls.rename = skip_rename;
    file_calls.unlink = skip_unlink;
    const std::int32_t before = layer1_cells[cell_index(1, 0, 0)];
    layer1_cells[cell_index(1, 0, 0)] = tile;
    const LayerGrid* const grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
    save_map_set("???", {60, 60, 1, 1, 1}, grids, false);
    layer1_cells[cell_index(1, 0, 0)] = before;
    file_calls = real_file_calls;
}

// Putting the new set in place fails once, at its last rename, with map1.txt
// and map2.txt already replaced.
bool map3_rename_failed = false;
int fail_rename_into_map3(const char* from, const char* to) {
    if (!map3_rename_failed && std::string(to).ends_with("map3.txt")) {
        map3_rename_failed = true;
        errno = EIO;
        return -1;
    }
    return real_file_calls.rename(from, to);
}

}  // namespace

// One save per click however long the button is held; the box stays up until the release.
class SaveHeld : public MapFileFrame, public testing::WithParamInterface<int> {};

TEST_P(SaveHeld, SaveWritesTheMapShowsTheBoxAndWaitsForTheRelease) {
    const int pressed = GetParam();
    press(save_x, save_y, pressed);
    std::vector<int> frame_polls;
    harness::on_frame([&](const harness::Frame& frame) { frame_polls.push_back(frame.poll); });
    before_command([] {
        page_count = 2;
        map_cols = 3;
        map_rows = 2;
        layer1_cells[cell_index(1, 0, 1)] = 12;
        layer3_cells[cell_index(1, 1, 2)] = 4;
    });
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(dir.read("map1.txt"), "???\r\n60 60 3 2 1\r\n1\r\n -1  12  -1 \r\n -1  -1  -1 \r\n");
    EXPECT_FALSE(dir.exists("map2.txt"));
    EXPECT_EQ(dir.read("map3.txt"), "1\r\n -1  -1  -1 \r\n -1  -1   4 \r\n");
    EXPECT_EQ(map_dir_names(dir), (std::set<std::string>{"map1.txt", "map3.txt"})) << "nothing else is left";

    const harness::Frame* box = harness::frame_after_poll(command_poll);
    ASSERT_NE(box, nullptr) << "the confirmation is flipped at once";
    if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(*box, dir.path() / "saved.png");
    EXPECT_EQ(box->at(480, 250), (Rgb{200, 200, 200}));
    EXPECT_EQ(box->at(300, 250), (Rgb{20, 20, 20}));
    EXPECT_EQ(box->at(305, 250), (Rgb{90, 90, 90}));
    EXPECT_EQ(box->at(400, 273), (Rgb{0, 0, 0}));
    EXPECT_TRUE(
        harness::text_shown(*box, 20, 404, 238, ALLEGRO_ALIGN_CENTRE, ui_text[text_map_saved], Rgb{60, 60, 60}));
    EXPECT_EQ(count_pauses(0.5), 1) << "one save per click";
    // The wait polls until a poll copies the first released snapshot (poll 7 + pressed);
    // the frame that called the save then ends and is shown.
    auto at_box = std::find(frame_polls.begin(), frame_polls.end(), command_poll);
    ASSERT_NE(at_box, frame_polls.end());
    ASSERT_NE(at_box + 1, frame_polls.end());
    EXPECT_EQ(*(at_box + 1), command_poll + pressed);
}

INSTANTIATE_TEST_SUITE_P(Polls, SaveHeld, testing::Values(2, 5, 12));

// A save that cannot create its files keeps the old map set and says so in red,
// with the same flip, pause and release wait as the confirmation.
TEST_F(MapFileFrame, AFailedSaveShowsTheRedBoxAndKeepsTheOldMapSet) {
    const std::string old1 = "old.png\r\n60 60 1 1 1\r\n1\r\n  5 \r\n", old2 = "1\r\n  6 \r\n";
    dir.write("map1.txt", old1);
    dir.write("map2.txt", old2);
    const std::string path = dir.path().string();
    const bool root = geteuid() == 0;
    press(save_x, save_y, 3);
    before_command([&] {
        layer1_cells[cell_index(1, 0, 0)] = 9;
        if (root)
            ASSERT_EQ(std::system(("chattr +i '" + path + "'").c_str()), 0);
        else
            std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    });
    ASSERT_EQ(run_program(), 0);
    if (root)
        std::system(("chattr -i '" + path + "'").c_str());
    else
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    EXPECT_EQ(dir.read("map1.txt"), old1);
    EXPECT_EQ(dir.read("map2.txt"), old2);
    const harness::Frame* box = harness::frame_after_poll(command_poll);
    ASSERT_NE(box, nullptr);
    expect_save_failed_box(*box, root ? "Operation not permitted" : "Permission denied");
    EXPECT_FALSE(ui_text[text_save_failed].empty()) << "our text table words it";
    EXPECT_EQ(count_pauses(0.5), 1);
}

// A save that fails while the finished files are put in place: map2.txt is a
// directory holding a file, which no written layer file can take the place of.
// The red box says so; map1.txt, put in place last, is the old one to the byte,
// and so is the old map3.txt, which only a save that went through removes.
TEST_F(MapFileFrame, AFailureWhileTheFilesArePutInPlaceShowsTheRedBoxAndKeepsTheOldMap1) {
    const std::string old1 = "old.png\r\n60 60 2 1 1\r\n1\r\n  5   5 \r\n", old3 = "1\r\n  6   6 \r\n";
    dir.write("map1.txt", old1);
    dir.write("map3.txt", old3);
    std::filesystem::create_directory(dir.path() / "map2.txt");
    dir.write("map2.txt/keep", "not a map file");
    press(save_x, save_y, 3);
    before_command([] {
        layer1_cells[cell_index(1, 0, 0)] = 9;
        layer2_cells[cell_index(1, 0, 1)] = 4;  // so that map2.txt is written and put in place
    });
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(dir.read("map1.txt"), old1);
    EXPECT_EQ(dir.read("map3.txt"), old3);
    const harness::Frame* box = harness::frame_after_poll(command_poll);
    ASSERT_NE(box, nullptr);
    expect_save_failed_box(*box, "map2.txt is not a regular file");
    EXPECT_EQ(count_pauses(0.5), 1);
}

// map1.txt a directory: nothing is written or renamed, and the red box says so.
TEST_F(MapFileFrame, SavingOverADirectoryShowsTheRedBoxAndTouchesNothing) {
    std::filesystem::create_directory(dir.path() / "map1.txt");
    dir.write("map1.txt/mine.txt", "the user's own");
    dir.write("map2.txt", "1\r\n  6 \r\n");
    press(save_x, save_y, 3);
    before_command([] { layer1_cells[cell_index(1, 0, 0)] = 9; });
    ASSERT_EQ(run_program(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "map1.txt"));
    EXPECT_EQ(dir.read("map1.txt/mine.txt"), "the user's own");
    EXPECT_EQ(dir.read("map2.txt"), "1\r\n  6 \r\n") << "not due for deletion: the save did not happen";
    EXPECT_EQ(map_dir_names(dir), (std::set<std::string>{"map1.txt", "map2.txt"}));
    const harness::Frame* box = harness::frame_after_poll(command_poll);
    ASSERT_NE(box, nullptr);
    expect_save_failed_box(*box, "map1.txt is not a regular file");
}

// The last rename fails after map1.txt and map2.txt are in place: both go back
// to their old bytes, and the temporaries, backups and journal go.
TEST_F(MapFileFrame, AFailureWhilePuttingTheSetInPlacePutsTheOldSetBack) {
    const std::string old[3] = {"old.png\r\n60 60 1 1 1\r\n1\r\n  5 \r\n", "1\r\n  6 \r\n", "1\r\n  7 \r\n"};
    for (int i = 0; i < 3; ++i) dir.write(map_file_names[i], old[i]);
    press(save_x, save_y, 3);
    before_command([] {
        for (LayerGrid* grid : {&layer1_cells, &layer2_cells, &layer3_cells}) (*grid)[cell_index(1, 0, 0)] = 9;
        file_calls.rename = fail_rename_into_map3;
    });
    ASSERT_EQ(run_program(), 0);
    file_calls = real_file_calls;
    EXPECT_TRUE(map3_rename_failed);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dir.read(map_file_names[i]), old[i]) << map_file_names[i];
    EXPECT_EQ(map_dir_names(dir), (std::set<std::string>{"map1.txt", "map2.txt", "map3.txt"}));
    const harness::Frame* box = harness::frame_after_poll(command_poll);
    ASSERT_NE(box, nullptr);
    expect_save_failed_box(*box, "Input/output error");
    EXPECT_EQ(count_pauses(0.5), 1);
}

// What a killed save left is dealt with when the editor starts: with its
// journal the new set is completed, without it the old set stays; either way
// nothing else is left.
class StartAfterAKill : public MapFileFrame, public testing::WithParamInterface<bool> {};

TEST_P(StartAfterAKill, StartingFinishesOrClearsAnInterruptedSave) {
    const bool journal = GetParam();
    const std::string old_map1 = "old.png\r\n60 60 1 1 1\r\n1\r\n  5 \r\n";
    dir.write("map1.txt", old_map1);
    dir.write("map2.txt", "1\r\n  6 \r\n");
    leave_interrupted_save(44, journal);
    ASSERT_TRUE(dir.exists("map1.txt.saving"));
    ASSERT_EQ(dir.exists(save_journal_name), journal);
    harness::set_script({});
    ASSERT_EQ(run_program(), 0);
    if (journal) {
        EXPECT_EQ(dir.read("map1.txt"), "???\r\n60 60 1 1 1\r\n1\r\n 44 \r\n");
        EXPECT_EQ(map_dir_names(dir), (std::set<std::string>{"map1.txt"})) << "map2.txt goes with the new set";
    } else {
        EXPECT_EQ(dir.read("map1.txt"), old_map1);
        EXPECT_EQ(map_dir_names(dir), (std::set<std::string>{"map1.txt", "map2.txt"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Journal, StartAfterAKill, testing::Bool());

// Load finishes an interrupted save before it reads, so it reads the whole new set.
TEST_F(MapFileFrame, LoadFinishesAnInterruptedSaveFirst) {
    dir.write("map1.txt", "???\r\n60 60 1 1 1\r\n1\r\n  5 \r\n");
    press(load_x, load_y, 4);
    before_command([] { leave_interrupted_save(44, true); });
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], 44);
    EXPECT_EQ(map_dir_names(dir), (std::set<std::string>{"map1.txt"}));
    const harness::Frame* box = harness::frame_after_poll(command_poll);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->at(270, 250), (Rgb{160, 200, 200})) << "the load confirmation";
}

TEST_F(MapFileFrame, LoadingAMapWithoutImageMakesThePlaceholderAndShowsThePageCount) {
    dir.write("map1.txt",
              "???\r\n32 24 3 2 3\r\n1\r\n  1   2   3 \r\n  4   5   6 \r\n2\r\n 7 8 9 10 11 12\r\n3\r\n 13 14 15 16 17 "
              "-1\r\n");
    press(load_x, load_y, 4);
    before_command([] {
        current_page = 2;
        active_layer = 2;
        palette_scale = 0.5f;
        layer2_cells[cell_index(3, 1, 2)] = 77;  // no map2.txt: emptied
        layer2_cells[cell_index(4, 0, 0)] = 78;  // past the loaded pages: kept
    });
    struct Seen {
        int cols, rows, width, height, page, layer;
        float scale;
        harness::Rgb colour;
    } seen{};
    harness::at_poll(command_poll + 5, [&] {
        harness::Frame tileset = harness::capture_bitmap(tileset_bitmap);
        seen = {tileset_cols, tileset_rows, tileset.width, tileset.height,
                current_page, active_layer, palette_scale, tileset.at(5, 5)};
    });
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(tile_width, 32);
    EXPECT_EQ(tile_height, 24);
    EXPECT_EQ(map_cols, 3);
    EXPECT_EQ(map_rows, 2);
    EXPECT_EQ(page_count, 4);
    EXPECT_EQ(map_document.tileset_name, "???");
    EXPECT_EQ(ui_text[text_map_title], "???");
    EXPECT_EQ(layer1_cells[cell_index(1, 1, 2)], 6);
    EXPECT_EQ(layer1_cells[cell_index(3, 1, 2)], -1);
    EXPECT_EQ(layer1_cells[cell_index(2, 0, 0)], 7);
    EXPECT_EQ(layer2_cells[cell_index(3, 1, 2)], -1);
    EXPECT_EQ(layer2_cells[cell_index(4, 0, 0)], 78);
    EXPECT_EQ(seen.cols, 1);
    EXPECT_EQ(seen.rows, 1);
    EXPECT_EQ(seen.width, 32);
    EXPECT_EQ(seen.height, 24);
    EXPECT_EQ(seen.colour, (Rgb{58, 88, 88}));
    EXPECT_EQ(seen.scale, 1.0f);
    EXPECT_EQ(seen.page, 1);
    EXPECT_EQ(seen.layer, 1);

    const harness::Frame* box = harness::frame_after_poll(command_poll);
    ASSERT_NE(box, nullptr) << "the confirmation is flipped at once";
    if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(*box, dir.path() / "loaded.png");
    EXPECT_EQ(box->at(270, 250), (Rgb{160, 200, 200}));
    EXPECT_EQ(box->at(250, 250), (Rgb{20, 20, 20}));
    EXPECT_EQ(box->at(255, 250), (Rgb{90, 90, 90}));
    EXPECT_TRUE(harness::text_shown(*box, 20, 400, 238, ALLEGRO_ALIGN_CENTRE, ui_text[text_map_loaded] + "  3 ",
                                    Rgb{60, 60, 60}));
    EXPECT_EQ(count_pauses(0.5), 1);
}

TEST_F(MapFileFrame, LoadingAMapWithItsImageMasksMagentaAndKeepsThePaletteScale) {
    dir.write("map1.txt", "tiles 1.png\r\n20 25 2 1 1\r\n1\r\n  4  11 \r\n");
    dir.write("map3.txt", "1\r\n  2   x \r\n");
    harness::at_poll(2, [] { harness::write_tileset("tiles 1.png", 20, 25, 4, 3, true); });
    press(load_x, load_y, 3);
    before_command([] {
        palette_scale = 0.5f;
        layer3_cells[cell_index(1, 0, 1)] = 55;
    });
    int cols = 0, rows = 0, masked_alpha = -1, tile_alpha = -1;
    harness::at_poll(command_poll + 5, [&] {
        cols = tileset_cols;
        rows = tileset_rows;
        harness::Frame tileset = harness::capture_bitmap(tileset_bitmap);
        masked_alpha = tileset.alpha(1, 1);
        tile_alpha = tileset.alpha(15, 20);
    });
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(map_document.tileset_name, "tiles 1.png");
    EXPECT_EQ(cols, 4);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(masked_alpha, 0);
    EXPECT_EQ(tile_alpha, 255);
    EXPECT_EQ(palette_scale, 0.5f);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 1)], 11);
    EXPECT_EQ(layer3_cells[cell_index(1, 0, 0)], 2);
    EXPECT_EQ(layer3_cells[cell_index(1, 0, 1)], 0) << "not a number reads as 0";
    EXPECT_EQ(layer2_cells[cell_index(1, 0, 1)], -1);
}

namespace {

// A load that fails shows a red box and changes none of what each case lists.
// The red boxes are not flipped by loading: they show with the frame's own
// flip and, where a case looks, are gone with the first frame after the release.
struct LoadFailure {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files = {};  // written before the run
    bool cell_set = false;              // layer 1 holds 5 at page 1, (0, 0) before the click, and still after
    const char* name_before = nullptr;  // map_document.tileset_name before the click, unless null
    int box_text = 0;                   // the entry of ui_text the box shows
    int box_bottom = 270;               // 270 for one line, 290 with the file name under it
    const char* file_named = nullptr;   // shown in yellow under the text, unless null
    bool box_gone = false;              // the last frame no longer shows the box
    bool tileset_kept = false;          // the tile-set stays a valid bitmap, the menu's 60-pixel placeholder
    std::optional<int> confirmation_pauses = {};
    const char* name_after = nullptr;  // map_document.tileset_name after, unless null
    std::optional<int> tile_width = {}, map_cols = {}, map_rows = {}, page_count = {};
};

void PrintTo(const LoadFailure& failure, std::ostream* out) { *out << failure.name; }

// Checks a value where the case gives one.
void expect_given(const std::optional<int>& expected, int actual, const char* what) {
    if (expected) {
        EXPECT_EQ(actual, *expected) << what;
    }
}

class FailedLoad : public MapFileFrame, public testing::WithParamInterface<LoadFailure> {};

TEST_P(FailedLoad, ShowsTheRedBoxAndChangesNothing) {
    const LoadFailure& c = GetParam();
    for (const auto& [name, content] : c.files) dir.write(name, content);
    press(load_x, load_y, 4);
    ALLEGRO_BITMAP* tileset_before = nullptr;
    int tileset_width_after = 0;
    before_command([&] {
        tileset_before = tileset_bitmap;
        if (c.name_before) map_document.tileset_name = c.name_before;
        if (c.cell_set) layer1_cells[cell_index(1, 0, 0)] = 5;
    });
    if (c.tileset_kept)
        harness::at_poll(command_poll + 3, [&] { tileset_width_after = al_get_bitmap_width(tileset_bitmap); });
    ASSERT_EQ(run_program(), 0);
    const harness::Frame* box = harness::frame_after_poll(command_poll);
    ASSERT_NE(box, nullptr);
    expect_red_box(*box, c.box_bottom, ui_text[c.box_text]);
    if (c.file_named) {
        EXPECT_TRUE(harness::text_shown(*box, 20, 400, 260, ALLEGRO_ALIGN_CENTRE, c.file_named, Rgb{220, 220, 20}));
    }
    if (c.box_gone) {
        EXPECT_NE(harness::frames().back().at(260, c.box_bottom - 10), red_fill);
    }
    if (c.tileset_kept) {
        EXPECT_NE(tileset_before, nullptr);
        EXPECT_EQ(tileset_width_after, 60) << "the menu's placeholder is still the tile-set";
    }
    expect_given(c.confirmation_pauses, count_pauses(0.5), "pauses of 0.5 s");
    if (c.name_after) {
        EXPECT_EQ(map_document.tileset_name, c.name_after);
    }
    expect_given(c.tile_width, tile_width, "tile_width");
    expect_given(c.map_cols, map_cols, "map_cols");
    expect_given(c.map_rows, map_rows, "map_rows");
    expect_given(c.page_count, page_count, "page_count");  // page 1 holds a tile: one page in use, as before
    if (c.cell_set) {
        EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], 5);
    }
}

const LoadFailure load_failures[] = {
    {.name = "NoMap1ShowsTheRedBoxAndChangesNothing",
     .cell_set = true,
     .box_text = 58,
     .box_gone = true,
     .confirmation_pauses = 0,
     .map_cols = 15,
     .page_count = 2},
    {.name = "AMissingImageShowsItsNameAndChangesNothing",
     .files = {{"map1.txt", "gone 100%.png\r\n32 32 2 2 1\r\n1\r\n 1 2 3 4\r\n"}},
     .cell_set = true,
     .name_before = "kept.png",
     .box_text = 59,
     .box_bottom = 290,
     .file_named = "gone 100%.png",
     .box_gone = true,
     .name_after = "kept.png",
     .tile_width = 60,
     .map_cols = 15},
    // An image that opens but cannot be decoded ends like a missing one, and the
    // tile-set the editor draws from stays a valid bitmap.
    {.name = "AnUndecodableImageKeepsTheTileset",
     .files = {{"map1.txt", "broken.png\r\n32 32 2 2 1\r\n1\r\n 1 2 3 4\r\n"},
               {"broken.png", "\x89PNG\r\n\x1a\n but nothing after"}},
     .box_text = 38,
     .box_bottom = 290,
     .file_named = "broken.png",
     .tileset_kept = true,
     .name_after = "???",  // the menu's placeholder was in use, and still is
     .tile_width = 60},
    // Sizes the grids cannot hold are refused before anything changes, even the name.
    {.name = "ImpossibleSizesAreRefusedWithARedBox",
     .files = {{"map1.txt", "???\r\n32 32 300 300 1\r\n1\r\n 1 2 3 4\r\n"}},
     .cell_set = true,
     .name_before = "kept.png",
     .box_text = 35,
     .name_after = "kept.png",
     .tile_width = 60,
     .map_cols = 15,
     .map_rows = 10},
};

INSTANTIATE_TEST_SUITE_P(Loads, FailedLoad, testing::ValuesIn(load_failures),
                         [](const testing::TestParamInfo<LoadFailure>& run) { return std::string(run.param.name); });

// A Load refused for its missing image leaves the map as it was: with an image
// chosen and a cell painted, the next Save writes the map set of that image.
TEST_F(MapFileFrame, ASaveAfterALoadRefusedForItsImageNamesTheImageInUse) {
    harness::use_tileset("tiles.png", 60, 60, 2, 2);
    dir.write("map1.txt", "gone.png\r\n32 32 2 2 1\r\n1\r\n 1 2 3 4\r\n");
    harness::EditorScript s;
    s.idle(300, 300, 1);
    s.paint(70, 10);
    s.click(load_x, load_y);
    s.raw(hold(load_x, load_y, 0, 2));
    s.resume_editor();
    s.idle(300, 300, 1);
    s.click(save_x, save_y);
    s.raw(hold(save_x, save_y, 0, 1));  // the release wait polls once
    s.resume_editor();
    s.idle(300, 300, 2);
    s.install();
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(map_document.tileset_name, "tiles.png");
    const std::string saved = dir.read("map1.txt");
    EXPECT_EQ(saved.substr(0, 33), "tiles.png\r\n60 60 15 10 1\r\n1\r\n -1 ")
        << "the image in use, the sizes as before";
    EXPECT_EQ(saved.substr(33, 4), "  0 ") << "and the painted cell";
}

}  // namespace
// ---- unusual files in the working directory ----

namespace {

// A hang (waiting on a FIFO, a teardown that never ends) fails the test instead of stalling the suite.
class LoadUnusual : public MapFileFrame {
protected:
    void SetUp() override { ::alarm(120); }
    void TearDown() override { ::alarm(0); }
    // Presses Load with a known state set just before: any change shows.
    void press_load_over_known_state() {
        press(load_x, load_y, 4);
        before_command([] {
            map_document.tileset_name = "kept.png";
            layer1_cells[cell_index(1, 0, 0)] = 5;
        });
    }
    void expect_nothing_changed() {
        EXPECT_EQ(tile_width, 60);
        EXPECT_EQ(map_cols, 15);
        EXPECT_EQ(map_rows, 10);
        EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], 5);
    }
};

}  // namespace

// An unusual file where Load looks: map1.txt that is no regular file (the
// map-missing box); the image named on line 1 that is no regular file (the
// image-missing box with its name) or is cut short, damaged inside or claims
// too large a size (refused as undecodable; the program's teardown once spun
// for ever after a PNG that libpng gave up on half way). Nothing changes, the
// tile-set name included, and the program still ends.
struct UnusualLoad {
    std::string kind;  // one of harness::make_unusual_file's kinds
    std::string file;  // map1.txt, or odd.png named by map1.txt
    int box_bottom;
    int text;  // the box's text entry
    bool names_image;
};

void PrintTo(const UnusualLoad& c, std::ostream* out) { *out << c.file << " as " << c.kind; }

std::vector<UnusualLoad> unusual_loads() {
    std::vector<UnusualLoad> loads;
    for (const std::string& kind : harness::non_regular_kinds()) {
        loads.push_back({kind, "map1.txt", 270, text_map1_missing, false});
        loads.push_back({kind, "odd.png", 290, text_image_missing, true});
    }
    for (const std::string& kind : harness::undecodable_image_kinds())
        loads.push_back({kind, "odd.png", 290, text_image_unreadable, false});
    return loads;
}

class LoadUnusualFile : public LoadUnusual, public testing::WithParamInterface<UnusualLoad> {};
TEST_P(LoadUnusualFile, ShowsItsBoxAndChangesNothing) {
    const UnusualLoad& c = GetParam();
    harness::make_unusual_file(c.kind, c.file);
    if (c.file != "map1.txt") dir.write("map1.txt", c.file + "\r\n32 32 2 2 1\r\n1\r\n 1 2 3 4\r\n");
    press_load_over_known_state();
    ASSERT_EQ(run_program(), 0);
    const harness::Frame* box = harness::frame_after_poll(command_poll);
    ASSERT_NE(box, nullptr);
    expect_red_box(*box, c.box_bottom, ui_text[c.text]);
    if (c.names_image) {
        EXPECT_TRUE(harness::text_shown(*box, 20, 400, 260, ALLEGRO_ALIGN_CENTRE, c.file, Rgb{220, 220, 20}));
    }
    EXPECT_EQ(map_document.tileset_name, "kept.png");
    expect_nothing_changed();
}
INSTANTIATE_TEST_SUITE_P(Kinds, LoadUnusualFile, testing::ValuesIn(unusual_loads()),
                         [](const testing::TestParamInfo<UnusualLoad>& run) {
                             std::string name = run.param.file == "map1.txt" ? "map1_" : "image_";
                             for (char ch : run.param.kind)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// Line 1 over 4 KB (also a 2 GB file of zero bytes without any line end): not a map file.
class LoadLongFirstLine : public LoadUnusual {
protected:
    void expect_no_map_file_box() {
        press_load_over_known_state();
        ASSERT_EQ(run_program(), 0);
        const harness::Frame* box = harness::frame_after_poll(command_poll);
        ASSERT_NE(box, nullptr);
        expect_red_box(*box, 270, ui_text[text_not_a_map_file]);
        EXPECT_EQ(ui_text[text_not_a_map_file], "map1.txt is not a map file");
        EXPECT_EQ(map_document.tileset_name, "kept.png");
        expect_nothing_changed();
    }
};

TEST_F(LoadLongFirstLine, ALineOf5000BytesIsNoName) {
    dir.write("map1.txt", std::string(5000, 'n') + ".png\r\n32 32 2 2 1\r\n1\r\n 1 2 3 4\r\n");
    expect_no_map_file_box();
}

TEST_F(LoadLongFirstLine, A2GBFileOfZeroBytesIsNotReadWhole) {
    dir.write("map1.txt", "");
    ASSERT_EQ(::truncate("map1.txt", 2'000'000'000), 0);
    expect_no_map_file_box();
}
