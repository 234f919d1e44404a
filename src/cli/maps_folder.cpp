// The maps folder of tarvilo --maps-folder: the choice of the folder (pure,
// from the texts and variables given), the user's own environment read for it,
// and its preparation through init.
#include "cli/maps_folder.h"

#include "cli/cli_common.h"
#include "cli/commands.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The value of a user-dirs.dirs line, "..." with backslash escapes, $HOME at its start expanded.
std::optional<std::string> quoted_value(const std::string& text, const std::string& home) {
    // `text` starts right after the `=`. Anything shorter than the two quotes, or not opening with
    // one, counts as no value.
    if (text.size() < 2 || text.front() != '"') return std::nullopt;
    std::string value;
    std::size_t i = 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
        // The character after a backslash is taken as it stands, so an escaped quote does not end
        // the loop: `"/a\"b"` gives `/a"b`.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
    }
    if (i == text.size()) return std::nullopt;  // no closing quote
    // The name must end at a slash or at the end of the value. With home `/h`, `$HOME/Docs`
    // becomes `/h/Docs`, while `$HOMEWORK/x` is left alone and the next test refuses it.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) return home + value.substr(5);
    if (value.empty() || value.front() != '/') return std::nullopt;  // only $HOME/... or absolute paths
    return value;
}

// The root `/` itself is kept, hence the size test.
std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An empty HOME counts as unset; the user database is asked next, and failing both ends the
// command.
std::string home_directory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    fail("cannot find the home directory (HOME is not set)");
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::optional<std::string> documents_dir_in_user_dirs(const std::string& user_dirs_text, const std::string& home) {
    std::optional<std::string> found;
    std::istringstream lines(user_dirs_text);
    const std::string key = "XDG_DOCUMENTS_DIR=";
    for (std::string line; std::getline(lines, line);) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        // A later line that cannot be read as a value leaves the earlier one standing.
        if (auto value = quoted_value(line.substr(start + key.size()), home)) found = value;
    }
    return found;
}

std::string choose_maps_folder(const std::optional<std::string>& documents, const std::string& data_home,
                               const std::string& home) {
    // Both sides lose their trailing slashes first, since a documents entry of `$HOME/` expands to
    // the home directory with a slash at its end and must still be seen as home.
    if (documents && !documents->empty() && without_trailing_slashes(*documents) != without_trailing_slashes(home))
        return without_trailing_slashes(*documents) + "/Tarvilo";
    std::string data = data_home.empty() || data_home.front() != '/' ? home + "/.local/share" : data_home;
    return without_trailing_slashes(data) + "/tarvilo/maps";
}

std::string maps_folder_for_user() {
    const std::string home = home_directory();
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') config = home + "/.config";
    std::optional<std::string> documents;
    std::string text;
    if (read_whole_file(config + "/user-dirs.dirs", text)) documents = documents_dir_in_user_dirs(text, home);
    // The variable is only a second choice, taken when the file is unreadable or gives no usable
    // value.
    if (!documents && !environment("XDG_DOCUMENTS_DIR").empty()) documents = environment("XDG_DOCUMENTS_DIR");
    std::error_code error;
    // The overload with an error code keeps an unreadable path from throwing; it simply counts as
    // no directory.
    if (documents && !fs::is_directory(*documents, error)) documents.reset();
    return choose_maps_folder(documents, environment("XDG_DATA_HOME"), home);
}

void enter_maps_folder(const std::string& folder, const std::string& share_dir) {
    std::error_code error;
    // A folder that already exists is no error here.
    fs::create_directories(folder, error);
    if (error) fail("cannot make the maps folder " + in_quotes(folder) + ": " + error.message());
    if (::chdir(folder.c_str()) != 0)
        fail("cannot enter the maps folder " + in_quotes(folder) + ": " + std::strerror(errno));
    // This gets no folder name, so the working directory must already be the maps folder.
    prepare_for_editor(share_dir);
}
