// Entry point of the editor: everything happens in run_program.
#include "core/main_loop.h"

int main() { return run_program(); }
