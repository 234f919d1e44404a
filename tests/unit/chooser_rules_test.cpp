// The file chooser's pure rules: which names are listed, the list's place and
// the row under the pointer.
#include "screens/chooser_rules.h"

#include <gtest/gtest.h>

namespace {

// The ending needs no dot before it, so "abjpg" passes, but four characters are too few: ".png" is
// refused and "..png" taken. An ending in mixed case matches neither spelling.
TEST(ChooserRules, ExtensionFilterIsExactAndCaseSensitive) {
    struct Case {
        const char* name;
        bool listed;
    } const cases[] = {
        {"a.png", true},      {"b.PNG", true},        {"c.Png", false},  {"d.jpeg", false},        {"e.bmp", true},
        {"abjpg", true},      {"x.jp", false},        {"a.jpg", true},   {"a.JPG", true},          {"a.pcx", true},
        {"a.PCX", true},      {"a.BMP", true},        {"a.Jpg", false},  {"a.gif", false},         {"png", false},
        {".png", false},      {"..png", true},        {"a.png ", false}, {"tiles.bmp.txt", false}, {"", false},
        {"txt88.txt", false}, {"arialbd.ttf", false},
    };
    // The quotes make a trailing space or the empty name visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(listable_image_name(c.name), c.listed) << '"' << c.name << '"';
}

// A map file keeps the tile-set name on one line: names that could not be
// written there whole are not offered.
TEST(ChooserRules, NamesWithControlCharactersAreNotListed) {
    struct Case {
        // A std::string, because one name holds a NUL byte: built from a plain literal it would
        // end after "nul", so its length of 9 is given.
        std::string name;
        bool listed;
    } const cases[] = {
        {"new\nline.png", false},
        {"cr\r.png", false},
        {"tab\tx.png", false},
        {"del\x7f.bmp", false},
        {std::string("nul\0x.png", 9), false},
        {"\x1b[31m.pcx", false},
        {"caf\xc3\xa9.png", true},
        {"two  spaces.JPG", true},
        {"percent%d.png", true},
    };
    // PrintToString escapes the control bytes, which would otherwise go raw to the terminal.
    for (const auto& c : cases) EXPECT_EQ(listable_image_name(c.name), c.listed) << testing::PrintToString(c.name);
    EXPECT_EQ(listed_image_names({".", "new\nline.png", "plain.png"}), (std::vector<std::string>{"plain.png"}));
}

// Nothing is sorted: "e.bmp" stays ahead of "a.png". The ".." entry needs no rule of its own, as
// it has no image ending.
TEST(ChooserRules, ListingKeepsTheDirectoryOrderAndPassesOverTheOwnEntry) {
    std::vector<std::string> entries = {".", "..", "e.bmp", "a.png", "x.jp", "b.PNG", "c.Png", "d.jpeg", "abjpg"};
    EXPECT_EQ(listed_image_names(entries), (std::vector<std::string>{"e.bmp", "a.png", "b.PNG", "abjpg"}));
}

// The first entry is not dropped merely for its position; an image name there is kept.
TEST(ChooserRules, AFirstEntryThatIsNotTheDirectoryItselfIsListed) {
    EXPECT_EQ(listed_image_names({"first.png", "second.bmp"}), (std::vector<std::string>{"first.png", "second.bmp"}));
    EXPECT_TRUE(listed_image_names({}).empty());
    EXPECT_TRUE(listed_image_names({"."}).empty());
}

// The leading "." takes none of the 98 places, so the names kept are tiles0 to tiles97 and the
// remaining 22 are left out.
TEST(ChooserRules, AtMost98NamesAreListed) {
    std::vector<std::string> entries = {"."};
    for (int i = 0; i < 120; ++i) entries.push_back("tiles" + std::to_string(i) + ".png");
    std::vector<std::string> names = listed_image_names(entries);
    ASSERT_EQ(names.size(), 98u);
    EXPECT_EQ(names.front(), "tiles0.png");
    EXPECT_EQ(names.back(), "tiles97.png");
}

// The height is 60 plus 18 a name, and the list is centred in 600 pixels: 4 names give 132 and
// (600 - 132) / 2 = 234. Past 30 names the top turns negative, as with 98: (600 - 1824) / 2 =
// -612.
TEST(ChooserRules, ListSizeAndPlace) {
    EXPECT_EQ(file_list_height(0), 60);
    EXPECT_EQ(file_list_top(0), 270);
    EXPECT_EQ(file_list_height(4), 132);
    EXPECT_EQ(file_list_top(4), 234);
    EXPECT_EQ(file_list_height(30), 600);  // thirty names fill the window
    EXPECT_EQ(file_list_top(30), 0);
    EXPECT_EQ(file_list_top(98), -612);
}

// Row 0 is also the answer for a pointer outside the list, so a result of 0 does not prove that
// the first name was hit. Sideways the rows run from x = 231 to 569, both included.
TEST(ChooserRules, RowBandsFollowEachOtherEighteenPixelsApart) {
    const int top = file_list_top(4);  // 234: row i spans y 255 + 18i .. 272 + 18i
    struct Case {
        int x, y, row;
    } const cases[] = {
        {400, 272, 0}, {400, 273, 1}, {400, 290, 1}, {400, 291, 2}, {400, 308, 2},   {400, 309, 3},
        {400, 327, 4}, {400, 344, 4}, {400, 345, 0},  // below the last name
        {400, 250, 0},                                // on the title
        {231, 300, 2}, {569, 300, 2}, {230, 300, 0}, {570, 300, 0}, {400, -1000, 0}, {400, 10000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(file_row_at(c.x, c.y, top, 4), c.row) << c.x << ", " << c.y;
}

TEST(ChooserRules, RowsAboveTheWindowCannotBePointedAt) {
    const int count = 40, top = file_list_top(count);  // -90: row i spans 18i - 69 .. 18i - 52
    EXPECT_EQ(file_row_at(400, 0, top, count), 3);
    EXPECT_EQ(file_row_at(400, 3, top, count), 4);
    EXPECT_EQ(file_row_at(400, 599, top, count), 37);
    // A gap between two bands would give the fallback row 0, which the lower bound of 3 catches.
    for (int y = 0; y < 600; ++y) {
        int row = file_row_at(400, y, top, count);
        EXPECT_TRUE(row >= 3 && row <= 37) << y;
    }
}

}  // namespace
