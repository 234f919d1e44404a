// Entry point: with no arguments the editor (everything happens in
// run_program) in the working directory; with --maps-folder the editor in the
// maps folder; with edit the editor on the map set of the working directory
// (or -C DIR), once the command line has found that Load takes it; with any
// other command word the command line, which opens no display.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/maps_folder.h"
#include "editor/main_loop.h"
#include "editor/startup.h"
#include "platform/message_box.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc > 1) {
        int status = run_command_line(argc, argv);
        if (status == start_editor_on_map_set) return run_program(ProgramStart::map_set);
        if (status == start_editor_on_menu) return run_program();
        if (status != start_editor_in_maps_folder) return status;
        // Started from the desktop, where nobody reads stderr: a start-up failure is shown in a box as well.
        startup_failure_notice = show_failure_box;
        try {
            enter_maps_folder(maps_folder_for_user(), installed_share_dir());
        } catch (const CommandError& e) {
            std::cerr << "tarvilo: " << e.what() << "\n";
            show_failure_box(e.what());
            return e.status;
        }
    }
    return run_program();
}
