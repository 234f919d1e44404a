// Helpers of the command-line tests; see cli_support.h.
#include "cli_support.h"

#include "model/grid.h"
#include "model/map_set.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace cli_test {

TempDir::TempDir() {
    // mkdtemp writes the unique letters over the six X's in place, so the pattern must be a
    // writable string; path_ is taken from it only once the directory exists.
    std::string pattern = (fs::temp_directory_path() / "tarvilo-cli-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a file that cannot be removed from throwing out of a
    // destructor.
    std::error_code error;
    if (!std::getenv("TARVILO_KEEP_TMP")) fs::remove_all(path_, error);
}

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty string, so it shows up only in what the caller
    // compares.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Result run_shell(const fs::path& dir, const std::string& command) {
    // Both captures lie in `dir` itself and are gone again before the return, so that a snapshot
    // taken before and after a command does not see them. `dir` must be absolute: the shell opens
    // them after its cd.
    std::string out = (dir / ".stdout").string(), err = (dir / ".stderr").string();
    std::string line = "cd '" + dir.string() + "' && env -u DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp " +
                       command + " >'" + out + "' 2>'" + err + "'";
    int raw = std::system(line.c_str());
    Result r;
    // -1 stands for a shell that ended other than by exiting, so it equals no status a command can
    // return.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = file_text(out);
    r.err = file_text(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

Result run_tarvilo(const fs::path& dir, const std::string& args) {
    return run_shell(dir, std::string(TARVILO_BINARY) + " " + args);
}

bool have_program(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void copy_sample(const std::string& name, const fs::path& dir) {
    // Overwriting lets two set-up steps that want the same sample run in one directory.
    fs::copy_file(fs::path(TARVILO_SHARE_STAGE) / name, dir / name, fs::copy_options::overwrite_existing);
}

namespace {

// Runs fn with dir as the working directory.
template <typename Fn>
void in_directory(const fs::path& dir, Fn fn) {
    // The working directory belongs to the whole process. An ASSERT that fails inside fn leaves
    // only fn, so the old directory is still restored afterwards.
    fs::path before = fs::current_path();
    fs::current_path(dir);
    fn();
    fs::current_path(before);
}

}  // namespace

void write_map_set(const fs::path& dir, const std::string& tileset, const MapSize& size, const CellFn& cell) {
    std::unique_ptr<LayerGrid> grids[3];
    for (int layer = 0; layer < 3; ++layer) {
        grids[layer] = std::make_unique<LayerGrid>();
        // Pages count from 1 on both sides, but layers are 0..2 in the array and 1..3 for `cell`.
        for (int page = 1; page <= size.pages; ++page)
            for (int row = 0; row < size.map_rows; ++row)
                for (int col = 0; col < size.map_cols; ++col)
                    set_cell(*grids[layer], cell_index(page, row, col), cell(layer + 1, page, row, col));
    }
    const LayerGrid* const saved[3] = {grids[0].get(), grids[1].get(), grids[2].get()};
    in_directory(dir, [&] { ASSERT_TRUE(save_map_set(tileset, size, saved, false)); });
}

CellFn mixed_cells(int max_tile, unsigned seed) {
    return [max_tile, seed](int layer, int page, int row, int col) {
        // Seeding from the layer and the position makes a cell's value independent of the order of
        // calls, so a test can ask for it again when it compares.
        std::mt19937 random(seed * 7919u + layer * 104729u + page * 1299709u + row * 1009u + col);
        // With max_tile 30 the remainder is 0..31 and v is -1..30, -1 being the empty cell. Layers
        // 2 and 3 empty a further third.
        int v = static_cast<int>(random() % (max_tile + 2)) - 1;
        return layer > 1 && random() % 3 == 0 ? -1 : v;
    };
}

Cells read_cells(const fs::path& dir, MapSize& size, std::string& tileset) {
    Cells cells;
    in_directory(dir, [&] {
        MapSetReader reader;
        // Without a readable set the result stays empty and `size` and `tileset` keep what the
        // caller gave them.
        if (!open_map_set(reader, MapSize{})) return;
        size = reader.size;
        tileset = reader.tileset_name;
        if (!map_size_holdable(size)) return close_map_set(reader);
        std::unique_ptr<LayerGrid> grids[3];
        LayerGrid* targets[3];
        for (int layer = 0; layer < 3; ++layer) {
            grids[layer] = std::make_unique<LayerGrid>();
            fill_cells(*grids[layer], 0, grid_cells, -7);  // so that a cell left unread shows
            targets[layer] = grids[layer].get();
        }
        read_map_set_cells(reader, targets);
        cells.resize(3);
        for (int layer = 0; layer < 3; ++layer)
            for (int page = 1; page <= size.pages; ++page) {
                cells[layer].emplace_back();
                for (int row = 0; row < size.map_rows; ++row) {
                    std::vector<std::int32_t> values;
                    for (int col = 0; col < size.map_cols; ++col)
                        values.push_back(get_cell(*grids[layer], cell_index(page, row, col)));
                    cells[layer].back().push_back(values);
                }
            }
    });
    return cells;
}

// Read with libpng itself, not the program's loader: the pictures a command
// writes may be wider than the editor's images may be.
Picture read_png(const fs::path& file) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        ADD_FAILURE() << file << ": " << image.message;
        return picture;
    }
    // The format comes before PNG_IMAGE_SIZE, which computes the buffer from it: four bytes a
    // pixel here, as the packing loop below expects.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        ADD_FAILURE() << file << ": " << image.message;
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = pack_rgba(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]);
    return picture;
}

std::string snapshot(const fs::path& dir) {
    std::ostringstream out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        out << entry.path().lexically_relative(dir).string();
        // Anything but a regular file is listed by name alone, so a FIFO or a folder can stand in
        // the directory too. The write time shows a file rewritten with the same bytes.
        if (entry.is_regular_file())
            out << " " << entry.file_size() << " " << entry.last_write_time().time_since_epoch().count();
        out << "\n";
    }
    return out.str();
}

}  // namespace cli_test
