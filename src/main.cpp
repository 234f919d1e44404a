// Entry point: with no arguments the editor (everything happens in
// run_program); with a command word the command line, which opens no display.
#include "cli/commands.h"
#include "core/main_loop.h"

int main(int argc, char** argv) {
    if (argc > 1) return run_command_line(argc, argv);
    return run_program();
}
