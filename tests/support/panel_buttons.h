// Points inside the control panel's six command buttons, for scripts that
// point at them or click them.
#pragma once

namespace harness::buttons {

constexpr int menu_x = 636, menu_y = 534;    // command button 1
constexpr int save_x = 738, save_y = 534;    // command button 2
constexpr int load_x = 636, load_y = 558;    // command button 3
constexpr int info_x = 738, info_y = 558;    // command button 4
constexpr int clear_x = 636, clear_y = 582;  // command button 5
constexpr int quit_x = 738, quit_y = 582;    // command button 6

}  // namespace harness::buttons
