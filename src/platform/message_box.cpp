// The start-up failure box: the module that shows it (failure_box_module.cpp)
// is loaded from beside the program (the build tree) or from the installed
// library directory, only when there is a failure to show and no terminal.
#include "platform/message_box.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#ifndef TARVILO_MODULE_DIR
#define TARVILO_MODULE_DIR "lib/tarvilo"
#endif

void show_failure_box(const char* message) {
    if (::isatty(STDERR_FILENO)) return;
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    const std::string name = "tarvilo-failure-box.so";
    for (const std::filesystem::path& path :
         {exe.parent_path() / name, exe.parent_path().parent_path() / TARVILO_MODULE_DIR / name}) {
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) continue;
        if (auto show = reinterpret_cast<void (*)(const char*)>(::dlsym(module, "tarvilo_show_failure_box")))
            show(message);
        return;  // the module stays loaded: the toolkit it brought may still run threads of its own
    }
}
