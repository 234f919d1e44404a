// Ending the editor and keeping unsaved work: the window's close button from
// every screen, the recovery set written on each way out, the menu's offer to
// restore (R) or discard (D) an earlier run's set, the autosave beside an
// earlier set, and a Save removing the run's own set.
#include "commands/map_commands.h"
#include "core/editor_state.h"
#include "core/map_history.h"
#include "core/recovery.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "model/recovery_set.h"
#include "panel_buttons.h"
#include "text_probe.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using harness::EditorScript;
using harness::hold;

namespace {

using namespace harness::buttons;
constexpr int idle_polls = 200;  // what the script would go on with if the program did not end

// The map set the editor holds now, as a save would write it.
MapSetBytes editor_map_bytes() {
    const MapSize size{tile_width, tile_height, map_cols, map_rows, page_count - 1};
    const LayerGrid* const grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
    return map_set_bytes(map_document.tileset_name, size, grids);
}

// The set in `dir` holds the files of `expected`, byte for byte, and no others.
void expect_set_holds(const std::string& dir, const MapSetBytes& expected) {
    ASSERT_TRUE(fs::exists(fs::path(dir) / map_file_names[0])) << dir;
    for (int layer = 0; layer < 3; ++layer) {
        const fs::path path = fs::path(dir) / map_file_names[layer];
        ASSERT_EQ(fs::exists(path), expected.present[layer]) << path;
        if (!expected.present[layer]) continue;
        std::ifstream in(path, std::ios::binary);
        const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(kept, expected.files[layer]) << path;
    }
}

// An earlier run's set: one painted cell in layer 1 with the placeholder tile-set.
std::string earlier_set(const harness::WorkDir& dir, const std::string& name, int tile) {
    fs::create_directories(dir.path() / recovery_root / name);
    dir.write(recovery_set_dir(name) + "/" + recovery_set_marker, "tarvilo recovery set\n");  // as every run marks it
    dir.write(recovery_set_dir(name) + "/map1.txt",
              "???\r\n40 40 3 2 1\r\n1\r\n -1 " + std::to_string(tile) + " -1 \r\n -1 -1 -1 \r\n");
    return name;
}

}  // namespace

// The close button, from each screen: the program ends at once with status 0
// and the window gone, as Quit ends it.
enum class Screen { menu, editor, chooser, info };
class CloseButton : public testing::TestWithParam<Screen> {};

TEST_P(CloseButton, EndsTheProgramAtOnce) {
    harness::WorkDir dir;
    std::vector<harness::Input> script;
    if (GetParam() == Screen::menu) script = {hold(100, 100, 0, 3)};
    if (GetParam() == Screen::chooser) script = {hold(575, 175, 0, 1), hold(575, 175, 1, 1), hold(575, 175, 0, 4)};
    if (GetParam() == Screen::editor || GetParam() == Screen::info) {
        EditorScript editor;
        editor.idle(400, 200, 2);
        if (GetParam() == Screen::info) {
            editor.click(info_x, info_y);
            editor.raw(hold(400, 300, 0, 4));
        }
        script = editor.inputs();
    }
    int close_poll = 0;
    for (const harness::Input& input : script) close_poll += input.polls;
    ++close_poll;
    script.push_back(harness::close_window());
    script.push_back(hold(400, 300, 0, idle_polls));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_LE(harness::polls(), close_poll + 3) << "polls after the close: " << harness::polls() - close_poll;
    EXPECT_EQ(display, nullptr);
    EXPECT_FALSE(dir.exists(recovery_root)) << "nothing was changed, so nothing is kept";
}

INSTANTIATE_TEST_SUITE_P(Screens, CloseButton,
                         testing::Values(Screen::menu, Screen::editor, Screen::chooser, Screen::info));

// Every way out keeps painted work in the run's set and leaves the user's files
// alone; with nothing changed nothing is written.
enum class Ending { escape, quit, close, sigterm, sighup, sigint };
class EndingKeeps : public testing::TestWithParam<std::tuple<Ending, bool>> {};

TEST_P(EndingKeeps, UnsavedWorkAndNothingElse) {
    const auto [ending, painted] = GetParam();
    harness::WorkDir dir;
    EditorScript editor;  // no tile-set chosen: the menu changes nothing
    editor.idle(400, 200, 2);
    if (painted) editor.paint(90, 30);
    editor.idle(400, 200, 2);
    const int end_poll = editor.polls() + 1;
    if (ending == Ending::quit) editor.click(quit_x, quit_y);
    if (ending == Ending::close) editor.raw(harness::close_window());
    if (ending == Ending::escape) editor.raw(hold(400, 200, 0, 2, {ALLEGRO_KEY_ESCAPE}));
    const int signal_number = ending == Ending::sigterm ? SIGTERM : ending == Ending::sighup ? SIGHUP : SIGINT;
    if (ending == Ending::sigterm || ending == Ending::sighup || ending == Ending::sigint)
        harness::at_poll(end_poll, [signal_number] { std::raise(signal_number); });
    editor.raw(hold(400, 300, 0, idle_polls));
    editor.install();
    ASSERT_EQ(run_program(), 0);
    EXPECT_LE(harness::polls(), end_poll + 3);
    EXPECT_FALSE(dir.exists("map1.txt"));
    const std::string set = recovery_set_dir(current_recovery_set());
    if (!painted) {
        EXPECT_FALSE(dir.exists(recovery_root));
        return;
    }
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 1)], 0);
    expect_set_holds(set, editor_map_bytes());
    EXPECT_EQ(dir.read(set + "/map1.txt").substr(0, 5), "???\r\n");
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingKeeps,
                         testing::Combine(testing::Values(Ending::escape, Ending::quit, Ending::close, Ending::sigterm,
                                                          Ending::sighup, Ending::sigint),
                                          testing::Bool()));

// R restores the newest earlier set and makes it the run's own; D deletes it and
// the line offers the next older one. With one and with two earlier sets.
class KeptWorkKeys : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(KeptWorkKeys, RestoreOrDiscardTheNewest) {
    const auto [sets, key] = GetParam();
    harness::WorkDir dir;
    const std::string older = earlier_set(dir, "20250101-100000-11", 7);
    const std::string newer = sets == 2 ? earlier_set(dir, "20250302-154501-12", 9) : older;
    harness::keep_frames(200);
    harness::set_script({hold(100, 100, 0, 3), hold(100, 100, 0, 2, {key}), hold(100, 100, 0, 3)});
    harness::add_input(hold(100, 100, 0, 1, {ALLEGRO_KEY_ESCAPE}));
    const auto line = [](const std::string& name) {
        return "Unsaved work from " + recovery_set_time_text(name) + " was kept. R restores it, D discards it.";
    };
    bool offered_before = false, offered_after = false, older_after = false;
    harness::on_frame([&](const harness::Frame& frame) {
        if (frame.poll == 1)
            offered_before =
                harness::text_shown(frame, 16, 400, 510, ALLEGRO_ALIGN_CENTRE, line(newer), {33, 133, 111});
        if (frame.poll == 8) {
            offered_after = harness::text_shown(frame, 16, 400, 510, ALLEGRO_ALIGN_CENTRE, line(newer), {33, 133, 111});
            older_after = harness::text_shown(frame, 16, 400, 510, ALLEGRO_ALIGN_CENTRE, line(older), {33, 133, 111});
        }
    });
    ASSERT_EQ(run_program(), 0);
    EXPECT_TRUE(offered_before);
    EXPECT_FALSE(dir.exists("map1.txt")) << "the user's files stay untouched";
    if (key == ALLEGRO_KEY_D) {
        EXPECT_FALSE(dir.exists(recovery_set_dir(newer)));
        EXPECT_FALSE(offered_after);
        EXPECT_EQ(older_after, sets == 2);
        EXPECT_EQ(layer1_cells[cell_index(1, 0, 1)], -1) << "nothing is loaded";
        EXPECT_EQ(earlier_recovery_sets().size(), static_cast<std::size_t>(sets - 1));
        return;
    }
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 1)], sets == 2 ? 9 : 7);
    EXPECT_EQ(tile_width, 40);
    EXPECT_EQ(map_cols, 3);
    EXPECT_TRUE(map_unsaved());
    EXPECT_EQ(current_recovery_set(), newer);
    EXPECT_EQ(older_after, sets == 2) << "the next older set is offered";
    EXPECT_TRUE(dir.exists(recovery_set_dir(older)));
    expect_set_holds(recovery_set_dir(newer), editor_map_bytes());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeptWorkKeys,
                         testing::Combine(testing::Values(1, 2), testing::Values(ALLEGRO_KEY_R, ALLEGRO_KEY_D)));

// A set naming a tile-set image that is gone: the box, nothing loaded, the set kept.
TEST(KeptWorkBad, ASetWithoutItsImageIsRefusedAndKept) {
    harness::WorkDir dir;
    const std::string name = "20250101-100000-11";
    fs::create_directories(dir.path() / recovery_root / name);
    dir.write(recovery_set_dir(name) + "/" + recovery_set_marker, "tarvilo recovery set\n");  // as every run marks it
    dir.write(recovery_set_dir(name) + "/map1.txt", "gone.png\r\n40 40 3 2 1\r\n1\r\n -1 5 -1 \r\n -1 -1 -1 \r\n");
    harness::set_script({hold(100, 100, 0, 3), hold(100, 100, 0, 2, {ALLEGRO_KEY_R}), hold(100, 100, 0, 3)});
    bool red_box = false;
    harness::on_frame([&](const harness::Frame& frame) {
        red_box = red_box || frame.at(260, 284) == harness::Rgb{150, 20, 20};
    });
    ASSERT_EQ(run_program(), 0);
    EXPECT_TRUE(red_box);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 1)], -1);
    EXPECT_FALSE(map_unsaved());
    EXPECT_TRUE(dir.exists(recovery_set_dir(name) + "/map1.txt"));
    EXPECT_NE(current_recovery_set(), name);
}

// The autosave writes the run's own set a minute after the work became unsaved
// and leaves an earlier run's set as it was; a Save then removes the run's set.
TEST(Autosave, WritesBesideAnEarlierSetAndASaveRemovesIt) {
    harness::WorkDir dir;
    const std::string earlier = earlier_set(dir, "20250101-100000-11", 7);
    const std::string earlier_bytes = dir.read(recovery_set_dir(earlier) + "/map1.txt");
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    EditorScript editor;
    editor.idle(400, 200, 2);
    const int painted = editor.paint(90, 30);
    const int waited = editor.idle(400, 200, 4);
    const int later = editor.idle(400, 200, 2);
    editor.click(save_x, save_y);
    editor.raw(hold(save_x, save_y, 0, 3));
    editor.resume_editor();
    const int after_save = editor.idle(400, 200, 2);
    editor.install();
    bool before_minute = true, after_minute = false, after_save_gone = false;
    MapSetBytes autosaved_expected;
    harness::at_poll(painted + 4, [&] {
        wait_for_autosave();
        before_minute = dir.exists(recovery_set_dir(current_recovery_set()));
        harness::advance_clock(autosave_interval);
        autosaved_expected = editor_map_bytes();
    });
    harness::at_poll(later, [&] {
        wait_for_autosave();
        after_minute = dir.exists(recovery_set_dir(current_recovery_set()) + "/map1.txt");
        expect_set_holds(recovery_set_dir(current_recovery_set()), autosaved_expected);
    });
    harness::at_poll(after_save, [&] { after_save_gone = !dir.exists(recovery_set_dir(current_recovery_set())); });
    (void)waited;
    ASSERT_EQ(run_program(), 0);
    EXPECT_FALSE(before_minute);
    EXPECT_TRUE(after_minute);
    EXPECT_TRUE(after_save_gone);
    EXPECT_TRUE(dir.exists("map1.txt"));
    EXPECT_FALSE(dir.exists(recovery_set_dir(current_recovery_set()))) << "saved work needs no set at the end";
    EXPECT_EQ(dir.read(recovery_set_dir(earlier) + "/map1.txt"), earlier_bytes);
}

// An unchanged map is not written again: a minute after an autosave with no
// change in between writes nothing, and the next change is kept a minute later.
TEST(Autosave, WritesAgainOnlyAfterAChange) {
    harness::WorkDir dir;
    EditorScript editor;
    editor.idle(400, 200, 2);
    editor.paint(90, 30);
    const int first = editor.idle(400, 200, 6);
    editor.paint(150, 30);
    const int second = editor.idle(400, 200, 6);
    editor.install();
    const auto set_file = [] { return recovery_set_dir(current_recovery_set()) + "/map1.txt"; };
    bool written_first = false, written_unchanged = true, written_second = false;
    // A set written again is a new file under the name (its temporary renamed over it).
    const auto inode = [&] {
        struct stat status;
        return ::stat((dir.path() / set_file()).c_str(), &status) == 0 ? status.st_ino : 0;
    };
    ino_t first_inode = 0;
    harness::at_poll(first, [&] { harness::advance_clock(autosave_interval); });
    harness::at_poll(first + 4, [&] {
        wait_for_autosave();
        written_first = dir.exists(set_file());
        first_inode = inode();
        harness::advance_clock(autosave_interval);
    });
    harness::at_poll(first + 8, [&] {
        wait_for_autosave();
        written_unchanged = inode() != first_inode;
    });
    harness::at_poll(second, [&] { harness::advance_clock(autosave_interval); });
    harness::at_poll(second + 4, [&] {
        wait_for_autosave();
        written_second = dir.exists(set_file());
        if (written_second) {
            EXPECT_EQ(dir.read(set_file()), editor_map_bytes().files[0]);
        }
    });
    ASSERT_EQ(run_program(), 0);
    EXPECT_TRUE(written_first);
    EXPECT_FALSE(written_unchanged) << "the same map was written again";
    EXPECT_TRUE(written_second) << "the change after the autosave was not kept";
}
