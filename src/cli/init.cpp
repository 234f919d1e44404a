// tarvilo init: a working directory made ready for the editor: the text
// table, the font and the three sample tile-sets, copied from where the
// program is installed. Files already there are left alone and listed.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <unistd.h>

namespace fs = std::filesystem;

#ifndef TARVILO_SHARE_DIR
#define TARVILO_SHARE_DIR "/usr/local/share/tarvilo"
#endif

// In order: TARVILO_SHARE_DIR from the environment; share/tarvilo beside the
// program (the build tree) or one level up from it (an installed bin/); the
// directory the program was configured to be installed to.
std::string installed_share_dir() {
    if (const char* dir = std::getenv("TARVILO_SHARE_DIR"); dir && *dir) return dir;
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        for (fs::path candidate :
             {exe.parent_path() / "share/tarvilo", exe.parent_path().parent_path() / "share/tarvilo"})
            if (fs::exists(candidate / "txt88.txt", error)) return candidate.string();
    return TARVILO_SHARE_DIR;
}

int run_init(const InitOptions& options) {
    const char* const names[] = {"txt88.txt", "arialbd.ttf", "tiles20.png", "tiles32.bmp", "tiles60.pcx"};
    for (const char* name : names)
        if (!file_exists(options.share_dir + "/" + name))
            fail("the installed file " + in_quotes(options.share_dir + "/" + name) +
                 " is missing; is the program installed (cmake --install)? TARVILO_SHARE_DIR names another place");
    std::vector<std::string> kept;
    for (const char* name : names) {
        if (file_exists(name)) {
            kept.push_back(name);
            continue;
        }
        std::string bytes;
        if (!read_whole_file(options.share_dir + "/" + name, bytes))
            fail("cannot read " + in_quotes(options.share_dir + "/" + name));
        write_file_atomically(name, bytes);
        std::cout << "wrote " << name << "\n";
    }
    for (const std::string& name : kept) std::cout << "kept " << name << " (already here)\n";
    std::cout << "ready: start the editor here with tarvilo\n";
    return 0;
}

void prepare_for_editor(const std::string& share_dir) {
    if (file_exists("txt88.txt") && file_exists("arialbd.ttf")) return;
    InitOptions init;
    init.share_dir = share_dir;
    run_init(init);
}
