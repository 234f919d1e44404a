// The cells a merge left in conflict inside the editor: outlined in red on
// the map view once the set is loaded and counted at its lower left, visited
// with N (page, layer and scroll follow, entries outside the map passed over),
// settled with Ctrl+1, 2, 3 as undoable steps, and kept in the list by Save
// while open; a list whose file changed since is passed over and removed, and
// a whole-file conflict is told in a box that a key closes.
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "model/conflict_list.h"
#include "model/map_set.h"
#include "panel_buttons.h"
#include "text_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

using harness::EditorScript;
using harness::Frame;
using harness::hold;
using harness::Rgb;

namespace {

using namespace harness::buttons;
const Rgb conflict_red{255, 60, 60};
const Rgb notice_fill{150, 20, 20};

std::int32_t tile_at(int row, int col) { return (row + col) % 8; }

// A 20 x 10 map of two pages of 60-pixel tiles, layer 1 holding tile_at, layer 2
// tile 1 at page 2, row 8, column 17; saved, with its files recorded as a merge by hand writes them.
void save_merged_map(const harness::WorkDir&) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    auto doc = std::make_unique<MapDocument>();
    doc->tileset_name = "tiles.png";
    doc->size = MapSize{60, 60, 20, 10, 2};
    for (int page = 1; page <= 2; ++page)
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 20; ++col) set_cell(doc->layer(1), cell_index(page, row, col), tile_at(row, col));
    set_cell(doc->layer(2), cell_index(2, 8, 17), 1);
    ASSERT_TRUE(save_map_set(*doc, false));
}

std::string record_line(const std::string& file) {
    ListedFile record;
    EXPECT_TRUE(record_file(file, file, WrittenBy::merge, record)) << file;
    return listed_file_line(record) + "\n";
}

// The editor frame loaded with Load and the release wait after it.
void load(EditorScript& s) {
    s.click(load_x, load_y);
    s.raw(hold(load_x, load_y, 0, 1));
    s.resume_editor();
}

void save(EditorScript& s) {
    s.click(save_x, save_y);
    s.raw(hold(save_x, save_y, 0, 1));
    s.resume_editor();
}

bool count_shown(const Frame& frame, const std::string& text) {
    return harness::text_shown(frame, 16, 8, 428, ALLEGRO_ALIGN_LEFT, text, conflict_red);
}
// The current conflict's tiles named above the count.
bool names_shown(const Frame& frame, const std::string& text) {
    return harness::text_shown(frame, 16, 8, 404, ALLEGRO_ALIGN_LEFT, text + ": Ctrl+1, 2, 3", conflict_red);
}

struct Seen {
    int page = 0, layer = 0, scroll_x = 0, scroll_y = 0;
    Rgb outline, beside;  // the left edge of the first listed cell's box, and of its right neighbour's
    Rgb far_outline;      // the left edge of the second listed cell when scrolled to it
    Frame frame;
};

TEST(MergeConflictsFrame, OutlinedCountedVisitedWithNAndKeptOpenBySave) {
    harness::WorkDir dir;
    save_merged_map(dir);
    // The list names a cell of each page, one outside the map, and one whose layer and file disagree.
    dir.write(".tarvilo-conflicts",
              record_line("map1.txt") + "map1.txt: layer 1, page 1, row 1, column 2: base 0, ours 3, theirs 5\n" +
                  "map1.txt: layer 1, page 1, row 50, column 3: base 3, ours 4, theirs 5\n" + record_line("map2.txt") +
                  "map2.txt: layer 2, page 2, row 8, column 17: base empty, ours 1, theirs 2\n" +
                  "map2.txt: layer 1, page 1, row 1, column 3: base 3, ours 4, theirs 5\n");

    EditorScript s;
    s.idle(300, 300, 1);
    load(s);
    const int loaded = s.idle(300, 300, 1);
    s.idle(300, 300, 1, {ALLEGRO_KEY_N});
    const int first_n = s.idle(300, 300, 1);
    s.idle(300, 300, 1, {ALLEGRO_KEY_N});
    const int second_n = s.idle(300, 300, 1);
    s.idle(300, 300, 1, {ALLEGRO_KEY_N});
    const int third_n = s.idle(300, 300, 1);
    save(s);
    const int saved = s.idle(300, 300, 1);

    std::map<int, Seen> shown;
    harness::on_frame([&shown](const Frame& frame) {
        shown[frame.poll] = {current_page,
                             active_layer,
                             view_scroll_x,
                             view_scroll_y,
                             frame.at(122, 90),
                             frame.at(182, 90),
                             frame.at(17 * 60 - view_scroll_x + 2, 8 * 60 - view_scroll_y + 30),
                             frame};
    });
    s.install();
    ASSERT_EQ(run_program(), 0);

    const Seen& at_load = shown.at(loaded + 1);
    EXPECT_EQ(at_load.outline, conflict_red);
    EXPECT_NE(at_load.beside, conflict_red) << "an entry whose file is of another layer is passed over";
    EXPECT_EQ(at_load.page, 1);
    EXPECT_TRUE(count_shown(at_load.frame, "2 conflicts: N goes to the next"));

    const Seen& n1 = shown.at(first_n + 1);  // the first listed cell, in sight already
    EXPECT_EQ(n1.page, 1);
    EXPECT_EQ(n1.layer, 1);
    EXPECT_EQ(n1.scroll_x, 0);
    EXPECT_EQ(n1.outline, conflict_red);
    EXPECT_TRUE(count_shown(n1.frame, "conflict 1 of 2") && names_shown(n1.frame, "base 0, ours 3, theirs 5"));
    // Its three tiles beside it, right of the cell, under the digits of their keys: base is tile 0.
    EXPECT_EQ(n1.frame.at(2 * 60 + 60 + 4 + 4 + 2, 60 + 18 + 2), n1.frame.at(2, 2)) << "tile 0, as cell (0, 0) shows";

    const Seen& n2 = shown.at(second_n + 1);
    EXPECT_EQ(n2.page, 2);
    EXPECT_EQ(n2.layer, 2);
    EXPECT_EQ(n2.scroll_x, 400) << "scrolled as far right as the map goes";
    EXPECT_EQ(n2.scroll_y, 150);
    EXPECT_EQ(n2.far_outline, conflict_red);
    EXPECT_TRUE(count_shown(n2.frame, "conflict 2 of 2"));
    EXPECT_TRUE(names_shown(n2.frame, "base empty, ours 1, theirs 2"));

    const Seen& n3 = shown.at(third_n + 1);  // the entry outside the map is passed over: back to the first
    EXPECT_EQ(n3.page, 1);
    EXPECT_EQ(n3.layer, 1);
    EXPECT_EQ(n3.scroll_x, 0);
    EXPECT_EQ(n3.scroll_y, 0);
    EXPECT_EQ(n3.outline, conflict_red);

    // Save keeps what is still open, with the saved files' records; the cell outside the map goes.
    const ConflictList after = parse_conflict_list_text(dir.read(".tarvilo-conflicts"));
    ASSERT_EQ(after.cells.size(), 2u) << dir.read(".tarvilo-conflicts");
    EXPECT_EQ(after.cells[0], (ConflictEntry{"map1.txt", 1, 1, 1, 2, 0, 3, 5}));
    EXPECT_EQ(after.cells[1], (ConflictEntry{"map2.txt", 2, 2, 8, 17, -1, 1, 2}));
    ASSERT_EQ(after.files.size(), 2u);
    for (const ListedFile& record : after.files) {
        EXPECT_EQ(record.by, WrittenBy::editor);
        EXPECT_TRUE(listed_file_current(record, dir.path().string(), false)) << record.file;
    }
    EXPECT_EQ(shown.at(saved + 1).outline, conflict_red);
}

// Ctrl+3 takes theirs, Ctrl+2 ours, each one step that undo takes back with
// the cell's place in the list; Save then lists only what is open.
TEST(MergeConflictsFrame, TakingASideIsOneStepAndUndoPutsTheConflictBack) {
    harness::WorkDir dir;
    save_merged_map(dir);
    dir.write(".tarvilo-conflicts", record_line("map1.txt") +
                                        "map1.txt: layer 1, page 1, row 1, column 2: base 0, ours 3, theirs 5\n" +
                                        "map1.txt: layer 1, page 1, row 2, column 2: base 0, ours 4, theirs 6\n");
    EditorScript s;
    s.idle(300, 300, 1);
    load(s);
    s.idle(300, 300, 1, {ALLEGRO_KEY_N});
    s.idle(300, 300, 1, {ALLEGRO_KEY_LCTRL});
    s.idle(300, 300, 1, {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_3});
    const int theirs_taken = s.idle(300, 300, 1);
    s.idle(300, 300, 1, {ALLEGRO_KEY_N});
    s.idle(300, 300, 1, {ALLEGRO_KEY_LCTRL});
    s.idle(300, 300, 1, {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_2});
    const int ours_taken = s.idle(300, 300, 1);
    s.idle(300, 300, 1, {ALLEGRO_KEY_LCTRL});
    s.idle(300, 300, 1, {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Z});
    const int undone = s.idle(300, 300, 1);
    save(s);
    s.idle(300, 300, 1);

    std::map<int, Frame> shown;
    std::map<int, std::pair<int, int>> cells;  // (row 1, row 2) of column 2
    harness::on_frame([&](const Frame& frame) {
        shown[frame.poll] = frame;
        cells[frame.poll] = {map_document.cell(1, 1, 1, 2), map_document.cell(1, 1, 2, 2)};
    });
    s.install();
    ASSERT_EQ(run_program(), 0);

    EXPECT_EQ(cells.at(theirs_taken + 1), std::pair(5, 4));
    EXPECT_TRUE(count_shown(shown.at(theirs_taken + 1), "1 conflict: N goes to the next"));
    EXPECT_NE(shown.at(theirs_taken + 1).at(122, 62), conflict_red) << "its outline gone";
    EXPECT_EQ(cells.at(ours_taken + 1), std::pair(5, 4));
    EXPECT_TRUE(count_shown(shown.at(ours_taken + 1), "no conflict open: Save clears the list"));
    EXPECT_EQ(cells.at(undone + 1), std::pair(5, 4));
    EXPECT_TRUE(count_shown(shown.at(undone + 1), "conflict 1 of 1") &&
                names_shown(shown.at(undone + 1), "base 0, ours 4, theirs 6"))
        << "ours undone: open again, and the one N went to";
    EXPECT_EQ(shown.at(undone + 1).at(122, 122), conflict_red);

    const ConflictList after = parse_conflict_list_text(dir.read(".tarvilo-conflicts"));
    EXPECT_EQ(after.cells, (std::vector<ConflictEntry>{{"map1.txt", 1, 1, 2, 2, 0, 4, 6}}));
}

// A list whose file changed since it was written is passed over and removed,
// said in a box; a whole-file conflict of a file still as merged is told in the
// box as well, with what to do. A key closes it; the list keeps only that line.
TEST(MergeConflictsFrame, StaleListsAndWholeFileConflictsAreToldInABoxAKeyCloses) {
    harness::WorkDir dir;
    save_merged_map(dir);
    const std::string map1_record = record_line("map1.txt");
    const std::string whole =
        "map1.txt: whole file: the map size changed differently on both sides: ours 20 x 10, "
        "theirs 24 x 10, base 16 x 10 cells (columns x rows)\n";
    // map2.txt changed after its record was made (as a merge --abort would rewrite it).
    const std::string map2_record = record_line("map2.txt");
    std::string map2 = dir.read("map2.txt");
    map2[map2.find(" 1 ")] = '2';
    dir.write("map2.txt", map2);
    dir.write(".tarvilo-conflicts", map1_record + whole + map2_record +
                                        "map2.txt: layer 2, page 2, row 8, column 17: base empty, ours 1, theirs 2\n");

    EditorScript s;
    s.idle(300, 300, 1);
    load(s);
    s.raw(hold(300, 300, 0, 3));  // the box's frames
    const int box_closed = s.polls();
    s.raw(hold(300, 300, 0, 1, {ALLEGRO_KEY_SPACE}));
    s.raw(hold(300, 300, 0, 1));
    s.resume_editor();
    const int after_box = s.idle(300, 300, 1);
    s.idle(300, 300, 1, {ALLEGRO_KEY_N});
    const int after_n = s.idle(300, 300, 1);

    std::map<int, Frame> shown;
    harness::on_frame([&](const Frame& frame) { shown[frame.poll] = frame; });
    s.install();
    ASSERT_EQ(run_program(), 0);

    // The box's frames come before the key that closes it.
    ASSERT_TRUE(shown.count(box_closed)) << "a frame of the box";
    EXPECT_EQ(shown.at(box_closed).at(65, 225), notice_fill);
    EXPECT_NE(shown.at(after_box + 1).at(65, 225), notice_fill) << "closed by the key";
    EXPECT_NE(shown.at(after_n + 1).at(17 * 60 - 400 + 2, 8 * 60 - 150 + 30), conflict_red);
    EXPECT_EQ(shown.at(after_n + 1).at(2, 2), shown.at(after_box + 1).at(2, 2))
        << "N finds no cell: the stale file's cell is not listed, and the view stays";
    EXPECT_EQ(dir.read(".tarvilo-conflicts"), map1_record + whole) << "the stale file's lines removed";
}

// ---- with real git ----

int shell(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()); }

// A repository in the working directory set up by tarvilo init --git, its
// base commit a 20 x 10 map of 60-pixel tiles (tile_at), then branches ours
// and theirs changed by `ours` and `theirs`, ours checked out.
void merge_repository(const std::function<void(MapDocument&)>& ours, const std::function<void(MapDocument&)>& theirs) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    ASSERT_EQ(shell("git init -q -b main . && git config user.name test && git config user.email t@example.com && " +
                    std::string(TARVILO_BINARY) + " init --git . | grep '^  git config ' | sh"),
              0);
    const auto commit = [](const std::function<void(MapDocument&)>& change, const char* name) {
        auto doc = std::make_unique<MapDocument>();
        doc->tileset_name = "tiles.png";
        doc->size = MapSize{60, 60, 20, 10, 1};
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 20; ++col) set_cell(doc->layer(1), cell_index(1, row, col), tile_at(row, col));
        change(*doc);
        ASSERT_TRUE(save_map_set(*doc, false));
        ASSERT_EQ(shell(std::string("git add -A && git commit -q -m ") + name), 0) << name;
    };
    commit([](MapDocument&) {}, "base");
    ASSERT_EQ(shell("git checkout -q -b theirs"), 0);
    commit(theirs, "theirs");
    ASSERT_EQ(shell("git checkout -q -b ours main"), 0);
    commit(ours, "ours");
}

// The box of what reading the list has to tell: its frames, then a key that closes it.
int close_box(EditorScript& s) {
    s.raw(hold(300, 300, 0, 3));
    const int shown = s.polls();
    s.raw(hold(300, 300, 0, 1, {ALLEGRO_KEY_SPACE}));
    s.raw(hold(300, 300, 0, 1));
    s.resume_editor();
    return shown;
}

// A merge with a conflict outlines its cell; once git merge --abort has put
// ours back (byte for byte the merge's result here), the next Load outlines
// nothing, says so in a box and removes the list.
TEST(MergeConflictsGitFrame, AnAbortedMergeIsOutlinedNoMore) {
    harness::WorkDir dir;
    merge_repository([](MapDocument& doc) { set_cell(doc.layer(1), cell_index(1, 1, 2), 4); },
                     [](MapDocument& doc) { set_cell(doc.layer(1), cell_index(1, 1, 2), 5); });
    ASSERT_NE(shell("git merge -q --no-edit theirs"), 0);
    ASSERT_TRUE(dir.exists(".tarvilo-conflicts"));

    EditorScript s;
    s.idle(300, 300, 1);
    load(s);
    const int merged = s.idle(300, 300, 1);
    const int aborting = s.idle(300, 300, 1);
    load(s);
    const int box = close_box(s);
    const int aborted = s.idle(300, 300, 1);

    std::map<int, Frame> shown;
    harness::on_frame([&](const Frame& frame) { shown[frame.poll] = frame; });
    harness::at_poll(aborting, [] { EXPECT_EQ(shell("git merge --abort"), 0); });
    s.install();
    ASSERT_EQ(run_program(), 0);

    EXPECT_EQ(shown.at(merged + 1).at(122, 90), conflict_red);
    EXPECT_TRUE(count_shown(shown.at(merged + 1), "1 conflict: N goes to the next"));
    ASSERT_TRUE(shown.count(box));
    EXPECT_EQ(shown.at(box).at(65, 225), notice_fill) << "the stale list is told";
    EXPECT_NE(shown.at(aborted + 1).at(122, 90), conflict_red);
    EXPECT_FALSE(dir.exists(".tarvilo-conflicts"));
}

// A map size changed differently on both branches: the merge keeps ours, and
// Load tells the whole-file conflict in a box until a key closes it.
TEST(MergeConflictsGitFrame, AWholeFileConflictIsShownOnLoad) {
    harness::WorkDir dir;
    merge_repository([](MapDocument& doc) { doc.size.map_cols = 24; },
                     [](MapDocument& doc) { doc.size.map_rows = 12; });
    ASSERT_NE(shell("git merge -q --no-edit theirs"), 0);
    EXPECT_NE(dir.read(".tarvilo-conflicts").find("map1.txt: whole file: the map size changed"), std::string::npos);

    EditorScript s;
    s.idle(300, 300, 1);
    load(s);
    const int box = close_box(s);
    const int closed = s.idle(300, 300, 1);

    std::map<int, Frame> shown;
    harness::on_frame([&](const Frame& frame) { shown[frame.poll] = frame; });
    s.install();
    ASSERT_EQ(run_program(), 0);
    ASSERT_TRUE(shown.count(box));
    EXPECT_EQ(shown.at(box).at(65, 225), notice_fill);
    EXPECT_NE(shown.at(closed + 1).at(65, 225), notice_fill);
    EXPECT_EQ(map_cols, 24) << "ours kept";
    EXPECT_EQ(map_rows, 10);
}

}  // namespace
