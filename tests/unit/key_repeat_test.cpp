// The repeats of a held key combination on the door's clock, the history's
// key combinations, and the info screen's second page and its keys.
#include "core/key_repeat.h"
#include "screens/info_rules.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <string>

// Held from 0: acts at 0, 0.5, 0.6, 0.7; a late frame acts once, not for every interval missed.
TEST(KeyRepeat, ActsOnPressThenAfterHalfASecondThenEveryTenth) {
    struct Sample {
        // Seconds, in rising order from row to row, since one state carries over from each sample
        // to the next.
        double now;
        // 0 means that no combination is held and must not fire; 1 and 2 stand for any two
        // different ones.
        int combo;
        bool fires;
    };
    // The late frame at 1.25 also moves the schedule: the next repeat is due at 1.35, a tenth
    // after it, so 1.30 stays quiet although it lies on the old 0.8, 0.9, 1.0 beat. The release at
    // 1.36 resets the wait, so 1.37 acts at once. Going straight from 1 to 2 at 1.40 counts as a
    // new press, with its own half second until 1.90.
    const Sample samples[] = {
        {0.00, 1, true},  {0.01, 1, false}, {0.49, 1, false}, {0.50, 1, true},  {0.55, 1, false}, {0.60, 1, true},
        {0.65, 1, false}, {0.70, 1, true},  {1.25, 1, true},  {1.30, 1, false}, {1.35, 1, true},  {1.36, 0, false},
        {1.37, 1, true},  {1.40, 2, true},  {1.41, 2, false}, {1.90, 2, true},  {1.95, 0, false}, {2.00, 0, false},
    };
    KeyRepeat repeat;
    for (const Sample& s : samples) EXPECT_EQ(key_repeat_fires(repeat, s.combo, s.now), s.fires) << s.now;
}

// Ctrl is required for either action. Shift turns Z from undo into redo but leaves Y as redo, and
// with Z and Y both down Z decides, so Ctrl+Z+Y is undo.
TEST(KeyRepeat, HistoryCombinations) {
    struct Case {
        bool ctrl, shift, z, y;
        int combo;
    };
    const Case cases[] = {
        {true, false, true, false, undo_combo},        {true, true, true, false, redo_combo},
        {true, false, false, true, redo_combo},        {true, true, false, true, redo_combo},
        {false, false, true, false, no_history_combo}, {false, true, false, true, no_history_combo},
        {true, false, false, false, no_history_combo}, {true, false, true, true, undo_combo},
    };
    for (const Case& c : cases)
        EXPECT_EQ(history_combo(c.ctrl, c.shift, c.z, c.y), c.combo) << c.ctrl << c.shift << c.z << c.y;
}

TEST(InfoPages, ForwardAndBackKeys) {
    struct Case {
        int page;
        bool forward, back;
        int next;
    };
    // Pages run from 0 to 2 and stop at both ends instead of wrapping. Both keys together leave
    // the page alone, even at an end: from page 2, a forward step held at 2 followed by a back
    // step would give 1, but 2 is expected.
    const Case cases[] = {{0, false, false, 0}, {0, true, false, 1}, {1, true, false, 2}, {2, true, false, 2},
                          {2, false, true, 1},  {1, false, true, 0}, {0, false, true, 0}, {1, true, true, 1},
                          {0, true, true, 0},   {2, true, true, 2}};
    for (const Case& c : cases) EXPECT_EQ(next_info_page(c.page, c.forward, c.back), c.next);
}

// The second page's lines fit the page as the first page's do, name the keys
// it is there for, and the hints fit between the credit line and the close button.
TEST(InfoPages, KeysPageFitsAndNamesItsKeys) {
    al_install_system(ALLEGRO_VERSION_INT, nullptr);
    // The font addon has to be initialised before the TTF addon, which registers its loader with
    // it.
    al_init_font_addon();
    al_init_ttf_addon();
    ALLEGRO_FONT* font16 = al_load_ttf_font(TARVILO_FONT_FILE, 16, 0);
    ALLEGRO_FONT* font14 = al_load_ttf_font(TARVILO_FONT_FILE, 14, 0);
    // ASSERT leaves the test here, so no null font reaches the width measurements.
    ASSERT_NE(font16, nullptr);
    ASSERT_NE(font14, nullptr);
    std::string text;
    for (const char* line : info_keys_lines) {
        EXPECT_LE(al_get_text_width(font16, line), 740) << line;
        // The line break keeps a word from matching across two lines, so "hard link" must stand
        // whole on one of them.
        text += std::string(line) + "\n";
    }
    for (const char* word : {"Ctrl+Z",
                             "Ctrl+Y",
                             "Ctrl+Shift+Z",
                             "Ctrl+S",
                             "Wheel over the map",
                             "Ctrl+=",
                             "keypad +",
                             "Ctrl+-",
                             "keypad -",
                             "Ctrl+0",
                             "Ctrl+9",
                             "1/8 ... 4x",
                             "*",
                             "Save",
                             "Load",
                             "F12",
                             "Clear",
                             "middle button",
                             "Shift held",
                             "rectangle",
                             "Ctrl+click",
                             ".tarvilo-recovery/",
                             "R restores",
                             "D discards",
                             "hard link",
                             ".tarvilo-conflicts",
                             "Ctrl+1",
                             "Ctrl+2",
                             "Ctrl+3",
                             "theirs"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // Kept apart from the keys page's text, because "middle button" is wanted on both pages and
    // one mention must not satisfy both searches.
    std::string tiles;
    for (const char* line : info_tiles_lines) {
        EXPECT_LE(al_get_text_width(font16, line), 740) << line;
        tiles += std::string(line) + "\n";
    }
    for (const char* word :
         {"8 pixels", "Shift", "below 20", "import", "block", "palette", "middle button", "holes", "stamps", "pattern",
          "right click", "layer button", "hides", "T shows", "terrain", "outlined"})
        EXPECT_NE(tiles.find(word), std::string::npos) << word;
    // the middle page's hint to the third page ends inside the page, clear of its heading
    EXPECT_LE(info_more_hint_right, 770);
    // The hint is placed by its right end, so subtracting its width gives its left edge. A hint
    // 100 pixels wide ending at 770 would start at 670, leaving room for a heading of less than
    // 620 pixels.
    EXPECT_GT(info_more_hint_right - al_get_text_width(font14, info_more_hint),
              40 + al_get_text_width(font16, info_keys_heading) + 10);
    const int credit_end = 40 + al_get_text_width(font16, info_credit_line);
    // Both hints share one right end, so the wider one decides whether the credit line is cleared.
    for (const char* hint : {info_next_page_hint, info_previous_page_hint}) {
        EXPECT_GT(info_hint_right - al_get_text_width(font14, hint), credit_end + 10) << hint;
        EXPECT_LT(info_hint_right, 650) << hint;
    }
    al_destroy_font(font16);
    al_destroy_font(font14);
}
