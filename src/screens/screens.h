// The modal screens, each with a frame loop of its own.
#pragma once

void run_menu_screen();
void choose_tileset_file();
void show_info_screen();
