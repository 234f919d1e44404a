// Reading the text table: one entry per line, CR LF or LF, spaces kept,
// entries past the end of a short file untouched, lines past 60 ignored.
#include "core/editor_state.h"
#include "core/startup.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string numbered_lines(int count, const char* line_end) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + line_end;
    return text;
}

class UiText : public testing::Test {
protected:
    void SetUp() override {
        for (std::string& entry : ui_text) entry = "before";
    }
    harness::WorkDir dir;
};

}  // namespace

TEST_F(UiText, CrLfAndLfReadTheSame) {
    for (const char* end : {"\n", "\r\n"}) {
        dir.write("txt88.txt", numbered_lines(60, end));
        load_ui_text();
        EXPECT_EQ(ui_text[0], "line 1") << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
        EXPECT_EQ(ui_text[59], "line 60");
    }
}

TEST_F(UiText, LeadingAndTrailingSpacesBelongToTheEntry) {
    dir.write("txt88.txt", "  two spaces  \r\n\nthird");
    load_ui_text();
    EXPECT_EQ(ui_text[0], "  two spaces  ");
    EXPECT_EQ(ui_text[1], "");
    EXPECT_EQ(ui_text[2], "third");
    EXPECT_EQ(ui_text[3], "before");
}

TEST_F(UiText, ShortFileLeavesLaterEntriesAsTheyWere) {
    dir.write("txt88.txt", numbered_lines(10, "\n"));
    load_ui_text();
    ui_text[9] = ui_text[12] = "changed";
    dir.write("txt88.txt", numbered_lines(5, "\n"));
    load_ui_text();
    EXPECT_EQ(ui_text[4], "line 5");
    EXPECT_EQ(ui_text[9], "changed");
    EXPECT_EQ(ui_text[12], "changed");
}

TEST_F(UiText, LinesAfterTheSixtiethAreIgnored) {
    dir.write("txt88.txt", numbered_lines(70, "\n"));
    load_ui_text();
    EXPECT_EQ(ui_text[59], "line 60");
}

TEST_F(UiText, MissingFileChangesNothing) {
    std::filesystem::remove(dir.path() / "txt88.txt");
    load_ui_text();
    EXPECT_EQ(ui_text[0], "before");
    EXPECT_EQ(ui_text[59], "before");
}

TEST(UiTextAsset, ShipsSixtyLinesWithNoTilesetOnLine30) {
    harness::WorkDir dir;
    load_ui_text();
    EXPECT_EQ(ui_text[29], "???");
    for (int i : {1, 25, 42, 47, 56, 57, 58, 59}) EXPECT_FALSE(ui_text[i].empty()) << "entry " << i;
}
