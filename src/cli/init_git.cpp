// tarvilo init --git: a directory's git files made ready for map sets: the
// attributes that send the map files to tarvilo's diff and merge drivers
// byte for byte, the editor's own files ignored, and the git config commands
// that name the drivers printed for the user to run. No git configuration is changed.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include "model/conflict_list.h"
#include "model/file_failure.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Terrain files are plain text for git's own line diff and merge.
const char* const attribute_lines[] = {"map[123].txt diff=tarvilo merge=tarvilo -text", "*.terrain text diff merge"};
const char* const ignored_lines[] = {".tarvilo-recovery/", ".tarvilo-conflicts", ".tarvilo-save", "*.saving",
                                     "*.before-save"};

// Appends to `file` the lines it does not hold yet; the names of those added.
std::vector<std::string> add_missing_lines(const fs::path& file, const std::vector<std::string>& lines) {
    std::string text;
    if (file_exists(file.string()) && !read_whole_file(file.string(), text))
        fail("cannot read " + in_quotes(file.string()));
    std::vector<std::string> held, added;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        held.push_back(line);
    }
    std::string more;
    for (const std::string& line : lines)
        if (std::find(held.begin(), held.end(), line) == held.end()) {
            more += line + "\n";
            added.push_back(line);
        }
    if (more.empty()) return added;
    if (!text.empty() && text.back() != '\n') text += "\n";
    begin_file_operation();
    if (!replace_small_file(file.string(), text + more))
        fail("cannot write " + in_quotes(file.string()) + file_failure_suffix());
    return added;
}

// Whether `dir` or a directory above it holds .git.
bool inside_repository(const fs::path& dir) {
    std::error_code error;
    for (fs::path at = fs::absolute(dir, error); !at.empty(); at = at.parent_path()) {
        if (fs::exists(at / ".git", error)) return true;
        if (at == at.parent_path()) break;
    }
    return false;
}

// The program as the drivers should run it: the path it was started from.
std::string program_path() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("tarvilo") : exe.string();
}

}  // namespace

int run_init_git(const std::string& dir) {
    const fs::path home = dir.empty() ? fs::path(".") : fs::path(dir);
    std::error_code error;
    if (!fs::is_directory(home, error)) fail(in_quotes(home.string()) + " is not a directory", 2);
    const auto report = [](const char* file, const std::vector<std::string>& added) {
        if (added.empty()) std::cout << file << ": already complete\n";
        for (const std::string& line : added) std::cout << file << ": added " << line << "\n";
    };
    report(".gitattributes",
           add_missing_lines(home / ".gitattributes", {std::begin(attribute_lines), std::end(attribute_lines)}));
    report(".gitignore", add_missing_lines(home / ".gitignore", {std::begin(ignored_lines), std::end(ignored_lines)}));
    if (!inside_repository(home))
        std::cout << "note: " << home.string()
                  << " is not inside a git repository; run git init there before the commands below\n";
    const std::string program = program_path();
    std::cout << "Name the drivers in the repository's configuration (this command changes none):\n"
              << "  git config merge.tarvilo.name 'tarvilo cell-by-cell merge of map files'\n"
              << "  git config merge.tarvilo.driver '" << program << " merge %O %A %B %P'\n"
              << "  git config diff.tarvilo.command '" << program << " diff'\n";
    return 0;
}
