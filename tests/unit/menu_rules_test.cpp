// The menu's pure rules: the arrow under the pointer, one frame of stepping
// with the tile-size and map-size limits, and the pacing of a held button.
#include "screens/menu_rules.h"

#include <gtest/gtest.h>

#include <ostream>

// Checks, with tables of input and expected output, the path from pointer to menu sizes: a
// position becomes an item number, that number and the button mask turn one MenuSizes into the
// next, and the limits then pull an out-of-range value back. The item numbers that the hover test
// expects are the same ones the frame tests pass in, so renumbering an arrow affects both. The
// rules are called as plain functions with no window or image. This printer lets a failed
// comparison show the sizes, and it stays outside the unnamed namespace so that GoogleTest can
// find it by argument-dependent lookup.
static std::ostream& operator<<(std::ostream& out, const MenuSizes& s) {
    return out << "{tile " << s.tile_width << "x" << s.tile_height << ", map " << s.map_cols << " cols x " << s.map_rows
               << " rows}";
}

namespace {

// A pointer position and the item number expected for it, where 0 means that no arrow is hit.
struct HoverCase {
    int x, y, item;
};

// Odd items are the left arrows and even ones the right arrows of the same row. The first two
// points are opposite corners of item 1, so its box is x 538 to 549 and y 208 to 222 with the
// edges included; the next four each lie one pixel past one side and must give 0.
TEST(MenuRules, HoveredItemFollowsTheArrowHitBoxes) {
    const HoverCase cases[] = {
        {538, 208, 1}, {549, 222, 1}, {537, 215, 0}, {550, 215, 0}, {545, 207, 0}, {545, 223, 0},
        {598, 208, 2}, {609, 222, 2}, {597, 215, 0}, {610, 215, 0}, {540, 248, 3}, {600, 262, 4},
        {540, 288, 5}, {600, 288, 6}, {540, 342, 7}, {609, 342, 8}, {600, 343, 0}, {600, 235, 0},  // between rows
        {574, 215, 0},                                                                             // on the value
    };
    for (const HoverCase& c : cases)
        EXPECT_EQ(hovered_menu_item(c.x, c.y), c.item) << "pointer at " << c.x << ", " << c.y;
}

// Each button's corners and middle are on it, and one pixel past each side is not.
TEST(MenuRules, ButtonHitBoxesAreInclusive) {
    struct ButtonCase {
        // Both hit tests share this signature, so one table can drive them; the name beside it is
        // there because a function pointer says nothing useful in a failure message.
        bool (*on_button)(int, int);
        const char* button;
        int x, y;
        bool on;
    };
    // The exit box runs from (359, 461) to (439, 481) and the chooser box from (541, 165) to (609,
    // 185), edges included. A miss leaves one side by a single pixel while the other coordinate
    // stays near the middle, so a failing row points to the side that moved.
    const ButtonCase cases[] = {
        {on_exit_button, "exit", 359, 461, true},        {on_exit_button, "exit", 439, 481, true},
        {on_exit_button, "exit", 400, 470, true},        {on_exit_button, "exit", 358, 470, false},
        {on_exit_button, "exit", 440, 470, false},       {on_exit_button, "exit", 400, 460, false},
        {on_exit_button, "exit", 400, 482, false},       {on_chooser_button, "chooser", 541, 165, true},
        {on_chooser_button, "chooser", 609, 185, true},  {on_chooser_button, "chooser", 540, 175, false},
        {on_chooser_button, "chooser", 610, 175, false}, {on_chooser_button, "chooser", 575, 164, false},
        {on_chooser_button, "chooser", 575, 186, false},
    };
    for (const ButtonCase& c : cases)
        EXPECT_EQ(c.on_button(c.x, c.y), c.on) << c.button << " button, pointer at " << c.x << ", " << c.y;
}

// One menu frame: the sizes before, the hovered item, the buttons down now, the
// image size, and the sizes after.
struct FrameCase {
    const char* what;
    // Sizes as they stand before the step. The limits look at the stepped value, so a width of 20
    // stepped left becomes 19, falls below the floor and comes out as the image width.
    MenuSizes before;
    // Items 1 and 2 act on the tile width, 3 and 4 on the tile height, 5 and 6 on the columns, 7
    // and 8 on the rows; the odd one steps down, the even one up, and 0 is no arrow.
    int hovered;
    // A bit mask: 1 is the left button, 2 the right, 3 both. A step needs the value to be exactly
    // 1, so adding the right button stops it.
    int buttons;
    // The upper bounds of the tile width and height; a tile one pixel larger than the image falls
    // back to the floor.
    int image_w, image_h;
    MenuSizes after;
};

// The two map counts limit each other around 200, and not symmetrically. A left step from 1 wraps
// to 1000 if the other count is at most 200, otherwise to 200. Pointing at the columns' right
// arrow cuts columns to 200 when rows exceed 200; the rows' right arrow cuts rows already when
// columns are exactly 200. So from 200 x 200 a step on the columns gives 201, but one on the rows
// goes to 201 and back to 200. These right-arrow cuts need no button, while the tile-size limits
// wait for the left one.
TEST(MenuRules, OneFrameOfSteppingAndLimits) {
    // One case a line.
    // clang-format off
    const FrameCase cases[] = {
        {"plain step right on the tile width", {60, 60, 15, 10}, 2, 1, 640, 480, {61, 60, 15, 10}},
        {"plain step left on the tile height", {60, 60, 15, 10}, 3, 1, 640, 480, {60, 59, 15, 10}},
        {"plain step on the columns", {60, 60, 15, 10}, 6, 1, 640, 480, {60, 60, 16, 10}},
        {"plain step on the rows", {60, 60, 15, 10}, 7, 1, 640, 480, {60, 60, 15, 9}},
        {"hovering without a button steps nothing", {60, 60, 15, 10}, 2, 0, 640, 480, {60, 60, 15, 10}},
        {"the right button does not step", {60, 60, 15, 10}, 2, 2, 640, 480, {60, 60, 15, 10}},
        {"both buttons do not step", {60, 60, 15, 10}, 2, 3, 640, 480, {60, 60, 15, 10}},
        {"tile width 20 stepped left wraps to the image width", {20, 60, 15, 10}, 1, 1, 640, 480, {640, 60, 15, 10}},
        {"tile width at the image width stepped right wraps to 20", {640, 60, 15, 10}, 2, 1, 640, 480, {20, 60, 15, 10}},
        {"tile height 20 stepped left wraps to the image height", {60, 20, 15, 10}, 3, 1, 640, 480, {60, 480, 15, 10}},
        {"tile height at the image height stepped right wraps to 20", {60, 480, 15, 10}, 4, 1, 640, 480, {60, 20, 15, 10}},
        {"no image: the 100 x 100 placeholder bounds the tile size", {100, 100, 15, 10}, 2, 1, 100, 100, {20, 100, 15, 10}},
        {"no image: 20 stepped left gives 100", {60, 20, 15, 10}, 3, 1, 100, 100, {60, 100, 15, 10}},
        {"a held button over no arrow still applies the tile-size limits", {60, 60, 15, 10}, 0, 1, 40, 50, {20, 20, 15, 10}},
        {"without the left button the tile-size limits wait", {60, 60, 15, 10}, 0, 0, 40, 50, {60, 60, 15, 10}},
        {"image narrower than 20: stepping left gives the image width", {20, 60, 15, 10}, 1, 1, 12, 480, {12, 60, 15, 10}},
        {"image narrower than 20: from the image width a left step gives 11 (floor 8)", {12, 60, 15, 10}, 1, 1, 12, 480, {11, 60, 15, 10}},
        {"image narrower than 20: from the image width a right step wraps to 8", {12, 60, 15, 10}, 2, 1, 12, 480, {8, 60, 15, 10}},
        {"a 19-pixel image: a right step from 19 wraps to 8", {19, 60, 15, 10}, 2, 1, 19, 480, {8, 60, 15, 10}},
        {"columns 1 stepped left with rows 200 give 1000", {60, 60, 1, 200}, 5, 1, 640, 480, {60, 60, 1000, 200}},
        {"columns 1 stepped left with rows 201 give 200", {60, 60, 1, 201}, 5, 1, 640, 480, {60, 60, 200, 201}},
        {"columns 1000 stepped right give 1", {60, 60, 1000, 10}, 6, 1, 640, 480, {60, 60, 1, 10}},
        {"rows 1 stepped left with columns 200 give 1000", {60, 60, 200, 1}, 7, 1, 640, 480, {60, 60, 200, 1000}},
        {"rows 1 stepped left with columns 201 give 200", {60, 60, 201, 1}, 7, 1, 640, 480, {60, 60, 201, 200}},
        {"rows 1000 stepped right give 1", {60, 60, 10, 1000}, 8, 1, 640, 480, {60, 60, 10, 1}},
        {"200 x 200: a step right on the rows leaves 200", {60, 60, 200, 200}, 8, 1, 640, 480, {60, 60, 200, 200}},
        {"200 x 200: a step right on the columns gives 201", {60, 60, 200, 200}, 6, 1, 640, 480, {60, 60, 201, 200}},
        {"199 columns: a step right on the rows gives 201", {60, 60, 199, 200}, 8, 1, 640, 480, {60, 60, 199, 201}},
        {"201 rows: a step right on the columns gives 200", {60, 60, 199, 201}, 6, 1, 640, 480, {60, 60, 200, 201}},
        {"200 columns, 201 rows: pointing at the rows' right arrow gives 200", {60, 60, 200, 201}, 8, 0, 640, 480, {60, 60, 200, 200}},
        {"1000 rows, 200 columns: pointing at the rows' right arrow gives 200", {60, 60, 200, 1000}, 8, 0, 640, 480, {60, 60, 200, 200}},
        {"both above 200: pointing at the columns' right arrow", {60, 60, 300, 400}, 6, 0, 640, 480, {60, 60, 200, 400}},
        {"both above 200: pointing at the rows' right arrow", {60, 60, 300, 400}, 8, 0, 640, 480, {60, 60, 300, 200}},
        {"both above 200: pointing elsewhere keeps both", {60, 60, 300, 400}, 5, 0, 640, 480, {60, 60, 300, 400}},
        {"both above 200: pointing at no arrow keeps both", {60, 60, 300, 400}, 0, 0, 640, 480, {60, 60, 300, 400}},
        {"201 columns, 1 row: a left step on the rows gives 200", {60, 60, 201, 1}, 7, 1, 640, 480, {60, 60, 201, 200}},
    };
    // clang-format on
    for (const FrameCase& c : cases)
        EXPECT_EQ(menu_frame_sizes(c.before, c.hovered, c.buttons, false, c.image_w, c.image_h), c.after) << c.what;
}

// A value under the floor becomes the image size, and a value over the image size becomes the
// floor. When both hold, the floor test wins: 19 on a 12-pixel image gives 12, not 20. The result
// may therefore lie under the floor, or over the image size as with 20 on 12.
TEST(MenuRules, TileSizeLimitsAlone) {
    struct Case {
        int tile, image, limited;
    } const cases[] = {
        {19, 640, 640},
        {20, 640, 20},
        {640, 640, 640},
        {641, 640, 20},
        {60, 40, 20},
        {0, 100, 100},
        // images smaller than 20 pixels: below 20 takes the image size, which then stays
        {19, 12, 12},
        {12, 12, 12},
        {20, 12, 20},
        {21, 19, 20},
        {18, 19, 19},
    };
    // The floor is an argument, fixed at 20 here; the next test reaches the floor of 8 through the
    // callers.
    for (const auto& c : cases)
        EXPECT_EQ(limit_tile_size(c.tile, c.image, 20), c.limited) << c.tile << " on a " << c.image << "-pixel image";
}

// The floor of 8: Shift held in the frame, or a value already below 20 before
// the step. Tile width on a 128 x 64 image, height on its 64 pixels.
TEST(MenuRules, SmallTilesWithShiftOrBelowTwenty) {
    // The floor is picked for width and height separately from the value before the step. A width
    // of 19 stepped left gives 18, because 19 was already small, yet 20 stepped left gives 19,
    // which is under 20 and wraps to 128. Choosing the floor from the stepped value would let 20
    // slip down to 19 without Shift.
    struct Case {
        const char* what;
        MenuSizes before;
        int hovered;
        int buttons;
        // Lowers the floor to 8 for this frame, which also changes where a right step past the
        // image size lands: 129 on the 128-pixel width gives 8 instead of 20.
        bool shift;
        MenuSizes after;
    };
    // clang-format off
    const Case cases[] = {
        {"20 with a plain left step wraps to the image width", {20, 20, 8, 4}, 1, 1, false, {128, 20, 8, 4}},
        {"20 with Shift stepped left gives 19", {20, 20, 8, 4}, 1, 1, true, {19, 20, 8, 4}},
        {"19 with a plain left step gives 18", {19, 20, 8, 4}, 1, 1, false, {18, 20, 8, 4}},
        {"9 with a plain left step gives 8", {9, 20, 8, 4}, 1, 1, false, {8, 20, 8, 4}},
        {"8 stepped left wraps to the image width", {8, 20, 8, 4}, 1, 1, false, {128, 20, 8, 4}},
        {"8 stepped left with Shift wraps to the image width", {8, 20, 8, 4}, 1, 1, true, {128, 20, 8, 4}},
        {"19 stepped right gives 20", {19, 20, 8, 4}, 2, 1, false, {20, 20, 8, 4}},
        {"the image width stepped right wraps to 20", {128, 20, 8, 4}, 2, 1, false, {20, 20, 8, 4}},
        {"the image width stepped right with Shift wraps to 8", {128, 20, 8, 4}, 2, 1, true, {8, 20, 8, 4}},
        {"height 20 with Shift stepped left gives 19", {20, 20, 8, 4}, 3, 1, true, {20, 19, 8, 4}},
        {"height 19 with a plain left step gives 18", {20, 19, 8, 4}, 3, 1, false, {20, 18, 8, 4}},
        {"height 8 stepped left wraps to the image height", {20, 8, 8, 4}, 3, 1, false, {20, 64, 8, 4}},
        {"height 20 with a plain left step wraps to the image height", {20, 20, 8, 4}, 3, 1, false, {20, 64, 8, 4}},
        {"16 x 16 keeps its size through a click on the columns", {16, 16, 8, 4}, 6, 1, false, {16, 16, 9, 4}},
        {"16 x 16 keeps its size through a click on no arrow", {16, 16, 8, 4}, 0, 1, false, {16, 16, 8, 4}},
        {"16 x 16 with Shift on no arrow keeps its size", {16, 16, 8, 4}, 0, 1, true, {16, 16, 8, 4}},
        {"a small width does not lower the height's floor", {16, 20, 8, 4}, 3, 1, false, {16, 64, 8, 4}},
        {"7 (below the editor's smallest) on a click takes the image size", {7, 16, 8, 4}, 0, 1, false, {128, 16, 8, 4}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(menu_frame_sizes(c.before, c.hovered, c.buttons, c.shift, 128, 64), c.after) << c.what;
    // leaving the menu applies the limits with no step: the sizes before are the sizes
    EXPECT_EQ(limit_tile_sizes({16, 16, 8, 4}, {16, 16, 8, 4}, false, 128, 64), (MenuSizes{16, 16, 8, 4}));
    // 16 is already below 20, so the floor is 8; 16 is also wider than the 12-pixel image, so it
    // drops to that floor.
    EXPECT_EQ(limit_tile_sizes({16, 20, 8, 4}, {16, 20, 8, 4}, false, 12, 64), (MenuSizes{8, 20, 8, 4}));
    // 24 alone would keep the floor at 20, but Shift lowers it to 8, and the oversized width lands
    // there.
    EXPECT_EQ(limit_tile_sizes({24, 20, 8, 4}, {24, 20, 8, 4}, true, 12, 64), (MenuSizes{8, 20, 8, 4}));
    // Without Shift the same width lands on 20, which is still wider than the image.
    EXPECT_EQ(limit_tile_sizes({24, 20, 8, 4}, {24, 20, 8, 4}, false, 12, 64), (MenuSizes{20, 20, 8, 4}));
}

// The flag chooses the pause: 0 gives the long one and 1 a pause ten times shorter, so a held
// button steps slowly once and then quickly.
TEST(MenuRules, RepeatFlagAndStepPauses) {
    EXPECT_DOUBLE_EQ(step_pause(0), 0.2);
    EXPECT_DOUBLE_EQ(step_pause(1), 0.02);
    // Releasing all buttons clears the flag, so the next press starts with the long pause again.
    EXPECT_EQ(next_repeat_flag(1, 0), 0);
    // The left button alone sets it.
    EXPECT_EQ(next_repeat_flag(0, 1), 1);
    EXPECT_EQ(next_repeat_flag(1, 1), 1);
    // With the right button down, alone or together with the left, the flag keeps whatever value
    // it had.
    EXPECT_EQ(next_repeat_flag(0, 2), 0);
    EXPECT_EQ(next_repeat_flag(1, 2), 1);
    EXPECT_EQ(next_repeat_flag(1, 3), 1);
    EXPECT_EQ(next_repeat_flag(0, 3), 0);
}

}  // namespace
