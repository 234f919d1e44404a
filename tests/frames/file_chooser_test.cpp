// The graphics file chooser through the scripted door, opened from the menu:
// what it lists and where, choosing by click and by ESC, clicks beside the
// names, the mask conversion, unreadable files, long lists, and the dimmed
// menu kept under the list.
#include "allegro_allocations.h"
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "screens/chooser_rules.h"
#include "text_probe.h"
#include "unusual_files.h"

#include <allegro5/allegro_font.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using harness::hold;
using harness::Input;
using harness::Rgb;

namespace {

const Rgb list_background{8, 88, 88};
const Rgb list_frame{8, 8, 8};
const Rgb title_colour{200, 200, 200};
const Rgb name_colour{200, 200, 0};
const Rgb bar_colour{12, 122, 122};
const Rgb selected_colour{250, 250, 230};
const Rgb value{140, 170, 90};
const Rgb label{33, 133, 111};
const Rgb highlight{20, 166, 166};
const char* const title = "--- Lista plików graficznych ---";

// The chooser button is clicked at poll 2 and seen by the menu frame of poll 3,
// whose chooser waits for the release with poll 4, dims and lists; its frames
// then poll from 5 on.
constexpr int first_chooser_poll = 5;

std::vector<Input> open_chooser() { return {hold(575, 175, 0, 1), hold(575, 175, 1, 1), hold(575, 175, 0, 1)}; }

// The window y of the middle of row `row` of a list of `count` names.
int row_y(int row, int count) { return file_list_top(count) + 18 * row + 29; }

// A pointer resting at (x, y), a click there, and the release.
std::vector<Input> click_at(int x, int y) { return {hold(x, y, 0, 3), hold(x, y, 1, 1), hold(x, y, 0, 1)}; }

void append(std::vector<Input>& to, const std::vector<Input>& more) { to.insert(to.end(), more.begin(), more.end()); }

// Back on the menu: rest, leave by the exit button, rest in the editor.
void leave_for_editor(std::vector<Input>& script) {
    script.push_back(hold(300, 300, 0, 2));
    append(script, harness::leave_menu());
    script.push_back(hold(300, 300, 0, 4));
}

void write_file(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}

// An image file under a name whose ending Allegro cannot save by.
void write_image_as(const std::string& name, int tile, int cols, int rows) {
    harness::write_tileset("tmp-image.png", tile, tile, cols, rows);
    std::filesystem::rename("tmp-image.png", name);
}

class FileChooser : public testing::Test {
protected:
    // The directory of the listing example: four names of the seven are listed,
    // sorted by name: a.png, abjpg, b.PNG, e.bmp.
    void make_example_directory() {
        harness::write_tileset("a.png", 20, 20, 2, 1);
        write_image_as("abjpg", 20, 1, 1);
        harness::write_tileset("b.PNG", 60, 60, 4, 3);
        write_image_as("c.Png", 20, 1, 1);
        write_image_as("d.jpeg", 20, 1, 1);
        harness::write_tileset("e.bmp", 20, 20, 1, 1);
        write_file("x.jp", "not an image");
    }
    // Keeps every frame shown, with the poll it followed.
    void keep_all_frames() {
        harness::on_frame([this](const harness::Frame& f) { shown.push_back(f); });
    }
    const harness::Frame* frame_after_poll(int poll) const { return harness::frame_after_poll(poll, shown); }

    harness::WorkDir dir;
    std::vector<harness::Frame> shown;
};

}  // namespace

TEST_F(FileChooser, ListsTheAcceptedNamesOfTheWorkingDirectoryInTheirPlaces) {
    make_example_directory();
    int list_height = 0;
    harness::at_poll(first_chooser_poll + 1, [&] { list_height = al_get_bitmap_height(file_list_bitmap); });
    keep_all_frames();
    std::vector<Input> script = open_chooser();
    script.push_back(hold(100, 100, 0, 3));
    script.push_back(hold(100, 100, 0, 1, {ALLEGRO_KEY_ESCAPE}));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);

    EXPECT_EQ(list_height, 18 * 4 + 60);
    const harness::Frame* f = frame_after_poll(first_chooser_poll + 2);
    ASSERT_NE(f, nullptr);
    if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(*f, dir.path() / "chooser.png");
    const int top = file_list_top(4);  // 234
    const char* names[4] = {"a.png", "abjpg", "b.PNG", "e.bmp"};
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(harness::text_shown(*f, 16, 232, top + 18 * i + 20, ALLEGRO_ALIGN_LEFT, names[i - 1], name_colour))
            << names[i - 1];
    EXPECT_TRUE(harness::text_shown(*f, 16, 400, top + 10, ALLEGRO_ALIGN_CENTRE, title, title_colour));
    EXPECT_EQ(f->at(203, top + 50), list_frame);  // left frame line
    EXPECT_EQ(f->at(400, top + 4), list_frame);   // top frame line
    EXPECT_EQ(f->at(400, top + 1), list_background);
    EXPECT_EQ(f->at(580, top + 100), list_background);
    EXPECT_EQ(f->at(400, top + 18 * 4 + 56 - 1), list_frame);  // bottom frame line
    EXPECT_EQ(f->at(400, top + 18 * 4 + 59), list_background);
    EXPECT_EQ(f->at(400, top - 1), (Rgb{0, 4, 4}));  // the dimmed black menu around it
    EXPECT_EQ(map_document.tileset_name, "???");     // ESC over no row chose nothing
}

TEST_F(FileChooser, TheRowUnderThePointerGetsTheBar) {
    make_example_directory();
    keep_all_frames();
    std::vector<Input> script = open_chooser();
    script.push_back(hold(100, 100, 0, 2));
    script.push_back(hold(300, row_y(2, 4), 0, 3));
    script.push_back(hold(100, 100, 0, 1, {ALLEGRO_KEY_ESCAPE}));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    const harness::Frame* f = frame_after_poll(first_chooser_poll + 2);  // sees the pointer of poll 6
    ASSERT_NE(f, nullptr);
    if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(*f, dir.path() / "bar.png");
    const int top = file_list_top(4);
    EXPECT_TRUE(harness::text_shown(*f, 16, 232, top + 56, ALLEGRO_ALIGN_LEFT, "abjpg", selected_colour));
    EXPECT_EQ(f->at(231, top + 36 + 20), bar_colour);  // the bar's left end, above the name
    EXPECT_EQ(f->at(569, top + 36 + 39), bar_colour);  // and its lower right corner
    EXPECT_EQ(f->at(229, top + 36 + 30), list_background);
    EXPECT_EQ(f->at(571, top + 36 + 30), list_background);
    EXPECT_TRUE(harness::text_shown(*f, 16, 232, top + 92, ALLEGRO_ALIGN_LEFT, "e.bmp", name_colour));
    EXPECT_EQ(f->at(400, top + 36 + 41), list_background);  // below the bar
    // The pointer was still outside the band at poll 5: the frame before has no bar.
    const harness::Frame* before = frame_after_poll(first_chooser_poll + 1);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(harness::text_shown(*before, 16, 232, top + 56, ALLEGRO_ALIGN_LEFT, "abjpg", name_colour));
}

TEST_F(FileChooser, ClickingTheThirdNameLoadsItAndTheMenuShowsIt) {
    make_example_directory();
    int name_x = 0, size_x = 0;
    harness::on_frame([&](const harness::Frame& f) {
        shown.push_back(f);
        name_x = 200 + al_get_text_width(font_20, ui_text[text_tileset_label].c_str());
        size_x = 360 + al_get_text_width(font_16, ui_text[text_image_size].c_str()) / 2;
    });
    std::vector<Input> script = open_chooser();
    append(script, click_at(400, row_y(3, 4)));  // the click at poll 7, acted on at poll 8
    leave_for_editor(script);
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);

    EXPECT_EQ(map_document.tileset_name, "b.PNG");
    EXPECT_EQ(tileset_cols, 4);  // 240 x 180 in 60-pixel tiles
    EXPECT_EQ(tileset_rows, 3);
    // The menu frame that opened the chooser goes on: the new name at once,
    // with the size read at the top of that frame (the 100 x 100 stand-in).
    const harness::Frame* same = frame_after_poll(8);
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(harness::text_shown(*same, 16, name_x, 167, ALLEGRO_ALIGN_LEFT, "b.PNG", value));
    EXPECT_TRUE(harness::text_shown(*same, 16, size_x, 400, ALLEGRO_ALIGN_LEFT, " 100 X 100", highlight));
    const harness::Frame* next = frame_after_poll(9);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(harness::text_shown(*next, 16, name_x, 167, ALLEGRO_ALIGN_LEFT, "b.PNG", value));
    EXPECT_TRUE(harness::text_shown(*next, 16, 360, 400, ALLEGRO_ALIGN_CENTRE, ui_text[text_image_size], label));
    EXPECT_TRUE(harness::text_shown(*next, 16, size_x, 400, ALLEGRO_ALIGN_LEFT, " 240 X 180", highlight));
    EXPECT_EQ(next->at(5, 5), (Rgb{0, 0, 0}));  // the menu is whole again
}

TEST_F(FileChooser, AClickBesideTheNamesOnlyMakesMagentaTransparent) {
    harness::write_tileset("a.png", 20, 20, 2, 1);
    ALLEGRO_BITMAP* before = nullptr;
    // The 100 x 100 stand-in gets a magenta and a red pixel while the menu runs.
    harness::at_poll(2, [&] {
        before = tileset_bitmap;
        ALLEGRO_BITMAP* target = al_get_target_bitmap();
        al_set_target_bitmap(tileset_bitmap);
        al_put_pixel(0, 0, al_map_rgb(255, 0, 255));
        al_put_pixel(1, 0, al_map_rgb(255, 0, 0));
        al_set_target_bitmap(target);
    });
    ALLEGRO_BITMAP* after = nullptr;
    harness::Frame pixels;
    harness::at_poll(10, [&] {
        after = tileset_bitmap;
        pixels = harness::capture_bitmap(tileset_bitmap);
    });
    std::vector<Input> script = open_chooser();
    append(script, click_at(400, file_list_top(1) + 15));  // on the title
    script.push_back(hold(300, 300, 0, 4));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(map_document.tileset_name, "???");
    ASSERT_EQ(pixels.width, 100);
    EXPECT_EQ(pixels.alpha(0, 0), 0);
    EXPECT_EQ(pixels.alpha(1, 0), 255);
    EXPECT_EQ(pixels.at(1, 0), (Rgb{255, 0, 0}));
}

TEST_F(FileChooser, MagentaPixelsOfTheChosenImageAreTransparent) {
    harness::write_tileset("m.png", 20, 20, 2, 2, true);
    harness::Frame pixels;
    harness::at_poll(14, [&] { pixels = harness::capture_bitmap(tileset_bitmap); });  // in the editor
    std::vector<Input> script = open_chooser();
    append(script, click_at(400, row_y(1, 1)));
    leave_for_editor(script);
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    ASSERT_EQ(map_document.tileset_name, "m.png");
    ASSERT_EQ(pixels.width, 40);
    EXPECT_EQ(pixels.alpha(0, 0), 0);
    EXPECT_EQ(pixels.alpha(4, 4), 0);
    EXPECT_EQ(pixels.alpha(24, 24), 0);  // every tile's corner
    EXPECT_EQ(pixels.alpha(5, 5), 255);
    EXPECT_EQ(pixels.at(10, 10), harness::tile_colour(0));
    EXPECT_EQ(pixels.alpha(30, 30), 255);
    EXPECT_EQ(pixels.at(30, 30), harness::tile_colour(3));
}

TEST_F(FileChooser, EscapeOverARowChoosesItAndEndsTheProgram) {
    harness::write_tileset("a.png", 20, 20, 2, 1);
    harness::write_tileset("b.png", 20, 20, 1, 1);
    std::vector<Input> script = open_chooser();
    script.push_back(hold(400, row_y(2, 2), 0, 3));
    script.push_back(hold(400, row_y(2, 2), 0, 1, {ALLEGRO_KEY_ESCAPE}));
    script.push_back(hold(400, 470, 1, 1));  // never seen: the program has ended
    script.push_back(hold(400, 470, 0, 4));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(map_document.tileset_name, "b.png");
    EXPECT_EQ(harness::polls(), 7);
}

TEST_F(FileChooser, LongListsKeep98NamesCentredOnTheWindow) {
    std::vector<std::string> listing = {".", ".."};
    for (int i = 0; i < 130; ++i) listing.push_back("n" + std::to_string(1000 + i) + ".png");
    harness::set_directory_listing(listing);
    int list_height = 0;
    harness::at_poll(first_chooser_poll + 1, [&] { list_height = al_get_bitmap_height(file_list_bitmap); });
    keep_all_frames();
    std::vector<Input> script = open_chooser();
    script.push_back(hold(400, 29, 0, 3));  // row 34 of 98: top -612, band 21..38
    script.push_back(hold(400, 29, 0, 1, {ALLEGRO_KEY_ESCAPE}));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(list_height, 18 * 98 + 60);
    const harness::Frame* f = frame_after_poll(first_chooser_poll + 2);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(harness::text_shown(*f, 16, 232, 38, ALLEGRO_ALIGN_LEFT, "n1034.png", name_colour));
    EXPECT_TRUE(harness::text_shown(*f, 16, 232, 20, ALLEGRO_ALIGN_LEFT, "n1033.png", selected_colour));
    EXPECT_EQ(map_document.tileset_name, "???");  // ESC chose n1033.png, which is no file: no change
    // one pause of 1 ms per listed name in every chooser frame
    std::size_t one_ms = 0;
    for (double p : harness::pauses()) one_ms += p == 0.001;
    EXPECT_GE(one_ms, 3u * 98u);
}

// A click on a row that covers the exit button also leaves the menu in the
// same frame, before the menu's tile-size limits have seen the new image.
TEST_F(FileChooser, AnImageChosenOnTheWayOutStillBoundsTheTileSize) {
    harness::write_tileset("small.png", 20, 20, 2, 2);  // 40 x 40, below the 60-pixel tiles
    std::vector<std::string> listing = {"."};
    for (int i = 1; i <= 20; ++i) listing.push_back(i == 19 ? "small.png" : "missing" + std::to_string(i) + ".png");
    harness::set_directory_listing(listing);
    std::vector<Input> script = open_chooser();
    ASSERT_EQ(file_row_at(400, 462, file_list_top(20), 20), 19);  // row 19 spans 453..470; the exit button 461..481
    append(script, click_at(400, 462));
    script.push_back(hold(300, 300, 0, 6));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(map_document.tileset_name, "small.png");
    EXPECT_EQ(tile_width, 20);
    EXPECT_EQ(tile_height, 20);
    EXPECT_EQ(tileset_cols, 2);
    EXPECT_EQ(tileset_rows, 2);
    EXPECT_GT(harness::polls(), 9);  // the editor ran
}

// Where a flip loses the back buffer's content, every chooser frame must still
// show the dimmed menu around the list, and so must the menu frame that goes
// on after ESC: the test spoils the back buffer after each of those frames.
TEST_F(FileChooser, TheDimmedMenuIsDrawnUnderTheListInEveryFrame) {
    harness::write_tileset("a.png", 20, 20, 2, 1);
    harness::on_frame([this](const harness::Frame& f) {
        shown.push_back(f);
        if (f.poll < first_chooser_poll - 1 || f.poll > first_chooser_poll + 4) return;
        ALLEGRO_BITMAP* target = al_get_target_bitmap();
        al_set_target_backbuffer(al_get_current_display());
        al_clear_to_color(al_map_rgb(255, 0, 0));
        al_set_target_bitmap(target);
    });
    std::vector<Input> script = open_chooser();
    script.push_back(hold(100, 100, 0, 5));
    script.push_back(hold(100, 100, 0, 1, {ALLEGRO_KEY_ESCAPE}));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    int chooser_frames = 0;
    for (const harness::Frame& f : shown) {
        if (f.poll < first_chooser_poll - 1 || f.poll > first_chooser_poll + 4) continue;
        ++chooser_frames;
        EXPECT_EQ(f.at(5, 5), (Rgb{0, 4, 4})) << "frame after poll " << f.poll;
        Rgb dimmed_line = f.at(400, 159);  // the file row's frame line (22, 66, 66), dimmed
        EXPECT_NEAR(dimmed_line.r, 9, 1) << "frame after poll " << f.poll;
        EXPECT_NEAR(dimmed_line.g, 31, 1) << "frame after poll " << f.poll;
        if (f.poll >= first_chooser_poll) {
            EXPECT_EQ(f.at(400, file_list_top(1) + 1), list_background) << "frame after poll " << f.poll;
        }
    }
    EXPECT_EQ(chooser_frames, 7);  // the dimming, five list frames and the menu frame around them
}

// Each visit replaces the tile-set, the list bitmap and the dimmed copy of the
// menu; the ones replaced are destroyed, so repeated visits hold no more bitmaps.
TEST_F(FileChooser, RepeatedVisitsLeaveNoBitmapsBehind) {
    harness::count_allegro_allocations();
    harness::write_tileset("a.png", 20, 20, 2, 1);
    std::vector<std::size_t> bitmaps;
    std::vector<Input> script;
    const int visits = 6, polls_per_visit = 10;
    for (int v = 0; v < visits; ++v) {
        append(script, open_chooser());
        append(script, click_at(400, row_y(1, 1)));
        script.push_back(hold(300, 300, 0, 2));
        harness::at_poll(polls_per_visit * (v + 1),
                         [&] { bitmaps.push_back(harness::live_allegro_allocations("bitmap")); });
    }
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(map_document.tileset_name, "a.png");
    ASSERT_EQ(bitmaps.size(), static_cast<std::size_t>(visits));
    EXPECT_GT(bitmaps[1], 0u);
    EXPECT_EQ(bitmaps[visits - 1], bitmaps[1]) << "bitmap allocations after visit 2: " << bitmaps[1] << ", after visit "
                                               << visits << ": " << bitmaps[visits - 1];
}

// ESC already down when the chooser starts: it returns before drawing any list,
// and the menu's frame shows the dimmed menu with nothing over it.
TEST_F(FileChooser, EscapeBeforeTheFirstListShowsNoList) {
    harness::write_tileset("a.png", 20, 20, 2, 1);
    keep_all_frames();
    std::vector<Input> script = open_chooser();
    script.back().keys = {ALLEGRO_KEY_ESCAPE};
    script.push_back(hold(575, 175, 0, 1, {ALLEGRO_KEY_ESCAPE}));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    ASSERT_EQ(harness::polls(), 4);
    std::vector<const harness::Frame*> last;
    for (const harness::Frame& f : shown)
        if (f.poll == 4) last.push_back(&f);
    ASSERT_EQ(last.size(), 2u);  // the dimming, then the rest of the menu's frame
    for (int y = 200; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3) ASSERT_EQ(last[1]->at(x, y), last[0]->at(x, y)) << x << ", " << y;
}

// A file under an image name that is no regular file, text, or an image that
// cannot be decoded safely, is offered but changes nothing when chosen; nothing waits
// on it, and the program still ends (its teardown once spun for ever after a
// PNG that libpng gave up on half way).
class ChooserUnusual : public FileChooser, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { ::alarm(120); }
    void TearDown() override { ::alarm(0); }
};

TEST_P(ChooserUnusual, ChoosingItLeavesTheTileSetAsItWas) {
    harness::make_unusual_file(GetParam(), "bad.png");
    harness::write_tileset("good.png", 60, 60, 2, 1);
    std::vector<Input> script = open_chooser();
    append(script, click_at(400, row_y(2, 2)));  // good.png
    script.push_back(hold(300, 300, 0, 2));
    append(script, open_chooser());
    append(script, click_at(400, row_y(1, 2)));  // bad.png
    leave_for_editor(script);
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(map_document.tileset_name, "good.png");
    EXPECT_EQ(tileset_cols, 2);
    EXPECT_EQ(tileset_rows, 1);
}

std::vector<std::string> unusual_kinds() {
    std::vector<std::string> kinds = harness::non_regular_kinds();
    kinds.push_back("text, not a picture");
    for (const std::string& kind : harness::undecodable_image_kinds()) kinds.push_back(kind);
    return kinds;
}
INSTANTIATE_TEST_SUITE_P(Kinds, ChooserUnusual, testing::ValuesIn(unusual_kinds()), harness::kind_param_name);

// A name with a line feed could not be kept on line 1 of a map file: it is not offered.
TEST_F(FileChooser, NamesWithControlCharactersAreNotOffered) {
    harness::write_tileset("new\nline.png", 20, 20, 1, 1);
    harness::write_tileset("plain.png", 60, 60, 3, 1);
    std::vector<Input> script = open_chooser();
    append(script, click_at(400, row_y(1, 1)));  // the only row: plain.png
    leave_for_editor(script);
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(map_document.tileset_name, "plain.png");
    EXPECT_EQ(tileset_cols, 3);
}
