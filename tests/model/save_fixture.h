// Shared by the saving tests of the model: a scratch directory with a look at
// everything in it, grids of their own, and two map sets to save over each other.
#pragma once

#include "model/map_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace save_test {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary one, removed afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    void write(const std::string& name, const std::string& content, fs::perms mode = fs::perms(0644)) const;
    std::string read(const std::string& name) const;
    // Empties the directory.
    void clear() const;

private:
    fs::path path_;
};

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& content, fs::perms mode = fs::perms(0644));

// Everything under `root`, by path relative to it: what kind of entry, its
// permission bits, its owner, a link's text and a file's bytes.
struct Entry {
    char kind;  // 'f' file, 'd' directory, 'l' link, 'p' FIFO, 'o' other
    unsigned mode;
    unsigned uid, gid;
    std::string content;  // a file's bytes, a link's target
    bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;
Tree snapshot(const fs::path& root);
// The paths that one tree has and the other has not, or holds otherwise; empty when they are alike.
std::string tree_difference(const Tree& seen, const Tree& expected);

// A table of file calls for saving that notes every call and makes the k-th
// one fail with EIO (`kill`: ends the process with SIGKILL there instead),
// without making it. Counting starts at 1 when installed.
struct CallNote {
    std::string op;    // "open", "write", "fsync", "close", "fchmod", "fchown", "link", "rename", "unlink"
    std::string path;  // the file it concerns (for calls on a descriptor, the path it was opened with)
    bool made = true;  // false for the injected failure
    int result = 0;    // what the real call returned
};
void install_calls(int fail_at, bool kill = false);
void restore_calls();
const std::vector<CallNote>& noted_calls();

// A file's size and a hash of its bytes, read in pieces; big map files are compared by this.
std::string fingerprint(const fs::path& path);

// Three layer grids. Making one writes all its 80 MB, so the tests share one
// set and empty the pages they used.
struct Grids {
    std::unique_ptr<LayerGrid> layers[3] = {std::make_unique<LayerGrid>(), std::make_unique<LayerGrid>(),
                                            std::make_unique<LayerGrid>()};
    const LayerGrid* saved[3] = {layers[0].get(), layers[1].get(), layers[2].get()};
    void set(int layer, int page, int row, int column, std::int32_t value) {
        set_cell(*layers[layer - 1], cell_index(page, row, column), value);
    }
    // Empties pages 0 to `pages` of every layer.
    void empty(int pages = 2) {
        for (auto& layer : layers) fill_cells(*layer, 0, (pages + 1) * page_cells, -1);
    }
    static Grids& shared();
};

}  // namespace save_test
