// The help pages of the text table shipped with the program: their lines
// fitting the info page, and the help covering every key and control.
#include "screens/info_rules.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> shipped_lines() {
    std::ifstream file(std::string(TARVILO_ASSETS_DIR) + "/txt88.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

std::string help_text() {
    std::vector<std::string> lines = shipped_lines();
    std::string text;
    for (int k = 0; k < info_help_lines; ++k) text += lines.at(info_first_help_entry + k) + "\n";
    return text;
}

class HelpFont : public testing::Test {
protected:
    static void SetUpTestSuite() {
        al_install_system(ALLEGRO_VERSION_INT, nullptr);
        al_init_font_addon();
        al_init_ttf_addon();
        font = al_load_ttf_font(TARVILO_FONT_FILE, 16, 0);
    }
    static void TearDownTestSuite() {
        if (font) al_destroy_font(font);
        font = nullptr;
    }
    static ALLEGRO_FONT* font;
};
ALLEGRO_FONT* HelpFont::font = nullptr;

}  // namespace

// The page's inner frame runs from x = 25 to 775; text starts at x = 40.
TEST_F(HelpFont, EveryHelpLineFitsThePage) {
    ASSERT_NE(font, nullptr);
    std::vector<std::string> lines = shipped_lines();
    ASSERT_GE(lines.size(), 25u);
    for (int k = 0; k < info_help_lines; ++k) {
        const std::string& line = lines[info_first_help_entry + k];
        EXPECT_FALSE(line.empty()) << "help line " << k + 1;
        EXPECT_LE(al_get_text_width(font, line.c_str()), 740) << line;
    }
}

// The credit line shares its row with the close button, which starts at x = 650.
TEST_F(HelpFont, TheCreditLineAndTheLastHelpLineEndBeforeTheCloseButton) {
    ASSERT_NE(font, nullptr);
    EXPECT_LT(40 + al_get_text_width(font, info_credit_line), 645);
    // and the last help line sits right above it, its descenders near the button's top
    std::vector<std::string> lines = shipped_lines();
    ASSERT_GE(lines.size(), 25u);
    EXPECT_LT(40 + al_get_text_width(font, lines[info_first_help_entry + info_help_lines - 1].c_str()), 645);
}

TEST(HelpText, NamesEveryKeyButtonAndTheMapFiles) {
    std::string text = help_text();
    for (const char* word :
         {"Arrow keys",   "SPACE", "F12",      "SPACE + F12", "S steps",  "ESC",        "left button",
          "right button", "Menu",  "Save",     "Load",        "Info",     "Clear page", "Quit",
          "Layer",        "page",  "map1.txt", "map2.txt",    "map3.txt", "folder"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST(InfoCloseButton, HotZoneIncludesItsBounds) {
    struct Case {
        int x, y;
        bool in;
    };
    const Case cases[] = {{651, 531, true},  {751, 547, true},  {701, 540, true},  {650, 540, false},
                          {752, 540, false}, {701, 530, false}, {701, 548, false}, {701, 550, false}};
    for (const Case& c : cases) EXPECT_EQ(in_info_close_button(c.x, c.y), c.in) << c.x << ", " << c.y;
}
