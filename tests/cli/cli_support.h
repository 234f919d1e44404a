// Helpers of the command-line tests: a temporary directory per test, the real
// tarvilo binary run there with no display, map sets written with the
// editor's own save, and PNG pictures read back for comparison.
#pragma once

#include "cli/image_io.h"
#include "model/map_format.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cli_test {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out, err;
};

// A fresh directory, removed afterwards unless TARVILO_KEEP_TMP is set.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Runs `tarvilo ARGS` in `dir` with DISPLAY unset.
Result run_tarvilo(const fs::path& dir, const std::string& args);
// Runs a shell command in `dir` with QT_QPA_PLATFORM=offscreen and DISPLAY unset.
Result run_shell(const fs::path& dir, const std::string& command);
bool have_program(const std::string& name);

// A sample tile-set made by the build (tiles20.png, tiles32.bmp, tiles60.pcx), copied into dir.
void copy_sample(const std::string& name, const fs::path& dir);

// Cells of a map set: value(layer 1..3, page, row, column).
using CellFn = std::function<std::int32_t(int layer, int page, int row, int col)>;
// Writes map1.txt..map3.txt in dir with the editor's save.
void write_map_set(const fs::path& dir, const std::string& tileset, const MapSize& size, const CellFn& cell);
// A repeatable mix of tiles 0..max_tile and empty cells.
CellFn mixed_cells(int max_tile, unsigned seed);

// The map set in dir as Load reads it: cells[layer-1][page-1][row][col].
using Cells = std::vector<std::vector<std::vector<std::vector<std::int32_t>>>>;
Cells read_cells(const fs::path& dir, MapSize& size, std::string& tileset);

Picture read_png(const fs::path& file);
// Every name in dir (recursively), with each file's size and time, to see that nothing changed.
std::string snapshot(const fs::path& dir);
std::string file_text(const fs::path& file);

}  // namespace cli_test
