// Unsaved work on a full disk and beside another writer: an autosave that
// fails or gives way says so in red at (8, 22) of the map view until a Save
// succeeds, and a Save over map files another program replaced since they
// were loaded shows a box first and replaces them only at the next Save.
#include "core/editor_state.h"
#include "core/recovery.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "model/file_calls.h"
#include "model/recovery_set.h"
#include "panel_buttons.h"
#include "text_probe.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using harness::EditorScript;
using harness::hold;
using namespace harness::buttons;

namespace {

const harness::Rgb notice_red{230, 40, 40};

bool notice_shown(const harness::Frame& frame, const std::string& text) {
    return harness::text_shown(frame, 16, 8, 22, ALLEGRO_ALIGN_LEFT, text, notice_red);
}

// A disk with 512 kB free: less than one set of any map plus the megabyte a Save keeps.
int nearly_full(const char*, struct statvfs* out) {
    *out = {};
    out->f_bsize = out->f_frsize = 4096;
    out->f_bavail = out->f_bfree = 128;
    return 0;
}

}  // namespace

// On a nearly full disk the autosave gives way: its own set goes (it never
// takes the room a Save needs), the line says so, and a Save still works and
// clears the line.
TEST(FullDisk, AutosaveGivesWayAndSaysSoAndSaveStillWorks) {
    harness::WorkDir dir;
    EditorScript editor;
    editor.idle(400, 200, 2);
    const int painted = editor.paint(90, 30);
    const int waited = editor.idle(400, 200, 4);
    const int shown = editor.idle(400, 200, 2);
    editor.click(save_x, save_y);
    editor.raw(hold(save_x, save_y, 0, 3));
    editor.resume_editor();
    const int after_save = editor.idle(400, 200, 2);
    editor.install();
    harness::keep_frames(400);
    harness::at_poll(painted + 4, [] {
        file_calls.statvfs = nearly_full;
        harness::advance_clock(autosave_interval);
    });
    bool set_written = true;
    harness::at_poll(shown, [&] {
        wait_for_autosave();
        set_written = dir.exists(recovery_set_dir(current_recovery_set()) + "/map1.txt");
    });
    ASSERT_EQ(run_program(), 0);
    file_calls = real_file_calls;
    (void)waited;
    EXPECT_FALSE(set_written) << "the autosave took the room a Save needs";
    EXPECT_TRUE(
        notice_shown(harness::frame_of(shown), "Autosave gave way: the disk is nearly full; Save keeps the work"));
    EXPECT_TRUE(dir.exists("map1.txt")) << "the Save after it failed";
    EXPECT_FALSE(
        notice_shown(harness::frame_of(after_save), "Autosave gave way: the disk is nearly full; Save keeps the work"));
}

// An autosave that cannot write (the recovery folder is a plain file) says why
// on the map view, once, not in a box on every try.
TEST(FullDisk, AFailedAutosaveShowsItsCauseOnTheMapView) {
    harness::WorkDir dir;
    dir.write(recovery_root, "a file of the user's");
    EditorScript editor;
    editor.idle(400, 200, 2);
    const int painted = editor.paint(90, 30);
    editor.idle(400, 200, 4);
    const int shown = editor.idle(400, 200, 2);
    // Ending with the work unkept shows the box; the user saves instead.
    editor.raw(hold(400, 200, 0, 2, {ALLEGRO_KEY_ESCAPE}));
    editor.raw(hold(400, 200, 0, 4));
    editor.resume_editor();
    const int boxed = editor.idle(400, 200, 2);
    editor.click(save_x, save_y);
    editor.raw(hold(save_x, save_y, 0, 3));
    editor.resume_editor();
    editor.idle(400, 200, 2);
    editor.install();
    harness::keep_frames(400);
    harness::at_poll(painted + 4, [] { harness::advance_clock(autosave_interval); });
    ASSERT_EQ(run_program(), 0);
    const std::string line = "Autosave failed: .tarvilo-recovery is not a folder";
    EXPECT_TRUE(notice_shown(harness::frame_of(shown), line));
    const harness::Frame& box = harness::frame_of(boxed);
    EXPECT_EQ(box.at(110, 280), (harness::Rgb{150, 20, 20})) << "the box that says the work cannot be kept";
    EXPECT_TRUE(harness::text_shown(box, 16, 400, 202, ALLEGRO_ALIGN_CENTRE,
                                    "Unsaved work cannot be kept: .tarvilo-recovery is not a folder",
                                    harness::Rgb{230, 230, 230}));
    EXPECT_TRUE(dir.exists("map1.txt")) << "the Save the box asked for";
    EXPECT_EQ(dir.read(recovery_root), "a file of the user's");
}

// A second writer: map1.txt replaced on disk after this run found it. The
// first Save shows the box and replaces nothing; the next one replaces it.
TEST(SecondWriter, SaveOverFilesReplacedSinceShowsTheBoxThenReplacesThem) {
    harness::WorkDir dir;
    dir.write("map1.txt", "???\r\n60 60 1 1 1\r\n1\r\n -1 \r\n");
    EditorScript editor;
    editor.idle(400, 200, 2);
    const int painted = editor.paint(30, 30);
    editor.idle(400, 200, 2);
    const int first_save = editor.click(save_x, save_y);
    editor.raw(hold(save_x, save_y, 0, 3));
    editor.resume_editor();
    const int between = editor.idle(400, 200, 2);
    editor.click(save_x, save_y);
    editor.raw(hold(save_x, save_y, 0, 3));
    editor.resume_editor();
    editor.idle(400, 200, 2);
    editor.install();
    harness::keep_frames(400);
    const std::string theirs = "???\r\n60 60 1 1 1\r\n1\r\n  3 \r\n";
    harness::at_poll(painted + 2, [&] {
        // Another editor's Save: a new file under the name.
        dir.write("map1.txt.other", theirs);
        fs::rename(dir.path() / "map1.txt.other", dir.path() / "map1.txt");
    });
    std::string after_first;
    harness::at_poll(between, [&] { after_first = dir.read("map1.txt"); });
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(after_first, theirs) << "the first Save replaced the other program's file";
    const harness::Frame* box = harness::frame_after_poll(first_save + 1);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(harness::text_shown(*box, 20, 400, 228, ALLEGRO_ALIGN_CENTRE, "Map files changed on disk since loaded",
                                    harness::Rgb{180, 180, 180}));
    EXPECT_NE(dir.read("map1.txt"), theirs) << "the second Save did not replace it";
    EXPECT_EQ(dir.read("map1.txt").substr(0, 5), "???\r\n");
}

// A journal whose entries would delete the three map files (no save writes
// such a journal): the editor's start, Load and Save refuse it, say why, and
// every map file stays as it was.
TEST(HostileJournal, StartLoadAndSaveRefuseAJournalThatDeletesTheMapFiles) {
    using namespace std::string_literals;
    harness::WorkDir dir;
    const std::string map1 = "???\r\n60 60 1 1 1\r\n1\r\n  0 \r\n", map2 = "1\r\n  1 \r\n", map3 = "1\r\n  2 \r\n";
    dir.write("map1.txt", map1);
    dir.write("map2.txt", map2);
    dir.write("map3.txt", map3);
    const std::string journal =
        "tarvilo save journal 1\n"s + "D\0map1.txt\0\0D\0map2.txt\0\0D\0map3.txt\0\0"s + "end\n";
    dir.write(save_journal_name, journal);
    EditorScript editor;
    editor.idle(400, 200, 2);
    const int loaded = editor.click(load_x, load_y);
    editor.raw(hold(load_x, load_y, 0, 2));
    editor.resume_editor();
    editor.idle(400, 200, 2);
    editor.paint(90, 30);
    editor.idle(400, 200, 2);
    const int saved = editor.click(save_x, save_y);
    editor.raw(hold(save_x, save_y, 0, 3));
    editor.resume_editor();
    editor.idle(400, 200, 2);
    editor.install();
    harness::keep_frames(400);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(dir.read("map1.txt"), map1);
    EXPECT_EQ(dir.read("map2.txt"), map2);
    EXPECT_EQ(dir.read("map3.txt"), map3);
    EXPECT_EQ(dir.read(save_journal_name), journal);
    EXPECT_TRUE(harness::text_shown(harness::frame_of(loaded), 20, 400, 226, ALLEGRO_ALIGN_CENTRE,
                                    "The journal .tarvilo-save is no save's:", harness::Rgb{180, 180, 180}));
    const harness::Frame* box = harness::frame_after_poll(saved + 1);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(harness::text_shown(*box, 20, 400, 260, ALLEGRO_ALIGN_CENTRE,
                                    ".tarvilo-save is no save's journal: move it away", harness::Rgb{220, 220, 20}));
}
