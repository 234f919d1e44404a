// tarvilo check: reads the map set with Load's own reader and reports each
// problem on its own line as "file:line: what". The reader tells where it
// meets what Load passes over silently (text that is not a number, a file that
// ends early, page lines, every cell); this file turns that into messages.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"

#include "model/grid.h"
#include "model/image_probe.h"
#include "model/map_set.h"
#include "model/regular_file.h"
#include "model/terrain_set.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace {

// The problems found, as the lines to print. Each file gathers its own while
// the three are read side by side; they are printed file by file.
struct Report {
    int problems = 0;
    std::string lines;
    void at(const std::string& file, int line, const std::string& what) {
        ++problems;
        lines += file + ":" + std::to_string(line) + ": " + what + "\n";
    }
    void in(const std::string& file, const std::string& what) {
        ++problems;
        lines += file + ": " + what + "\n";
    }
    // Prints what was found so far and adds it to `total`.
    void hand_to(Report& total) {
        std::cout << lines;
        lines.clear();
        total.problems += problems;
        problems = 0;
    }
};

// In the order the fields stand on the size line, because size_line_ends uses the reader's field
// number as the index: field 2 gives "map columns".
const char* const size_names[5] = {"tile width", "tile height", "map columns", "map rows", "pages"};

// Cells worth a line each, per file and kind; the rest are counted.
constexpr int listed_cells = 10;

// What the reader meets in one file, reported as it comes.
class FileCheck : public MapReadWatch {
public:
    FileCheck(Report& report, const char* file) : report_(report), file_(file) {}
    void set_map(const MapSize& size, long long tiles) {
        size_ = size;
        tiles_ = tiles;
        quiet_from = -1;  // what cell() passes over: the empty cell and the tile-set's tiles
        quiet_to = tiles < 0 || tiles > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(tiles);
    }
    bool stopped() const { return stopped_; }
    // For the file read again from its start.
    void restart() {
        stopped_ = false;
        beyond_ = not_tile_ = 0;
    }

    void size_line_ends(int line, int field) override {
        stopped_ = true;
        report_.at(file_, line, "the file ends in the size line, before its " + std::string(size_names[field]));
    }
    // Out of range is told apart from plain junk, since such text is made of digits but does not
    // fit. Either way the file counts as stopped, so one bad word gives one report and not one for
    // each cell after it.
    void not_a_number(const ScannedNumber& found) override {
        stopped_ = true;
        const char* what = found.kind == NumberScan::out_of_range ? " is out of range" : " is not a number";
        report_.at(file_, found.line, in_quotes(found.text) + what + "; Load stops reading " + file_ + " here");
    }
    void file_ends(int line, int page, int row, int column) override {
        stopped_ = true;
        // A negative row means the file ended where a page line was due, before any cell of that
        // page, so there is no row or column to name.
        std::string where = row < 0 ? "before the page line of page " + std::to_string(page)
                                    : "in page " + std::to_string(page) + " at row " + std::to_string(row) +
                                          ", column " + std::to_string(column);
        report_.at(file_, line,
                   "the file ends " + where + ", but the size line gives " + std::to_string(size_.pages) +
                       " pages of " + std::to_string(size_.map_rows) + " x " + std::to_string(size_.map_cols) +
                       " cells");
    }
    void page_line(int line, std::int32_t value, int page) override {
        // Only reported, without stopping: the cells after a wrong page number are still checked,
        // as cells of the page expected here.
        if (value != page)
            report_.at(
                file_, line,
                "the page line reads " + std::to_string(value) + " where page " + std::to_string(page) + " begins");
    }
    void cell(int line, std::int32_t value, int page, int row, int column) override {
        // -1 passes as an empty cell, and a negative tiles_ means the tile count is unknown, so
        // only values below -1 can then be reported. With 60 tiles, 59 passes and 60 is reported.
        if (value >= -1 && (tiles_ < 0 || value < tiles_)) return;
        std::string where = " (page " + std::to_string(page) + ", row " + std::to_string(row) + ", column " +
                            std::to_string(column) + ")";
        if (value < -1) {
            // The counter goes up even when no line is printed, so report_tally knows how many
            // cells were held back.
            if (++not_tile_ <= listed_cells)
                report_.at(file_, line, std::to_string(value) + " is not a tile number" + where);
        } else if (++beyond_ <= listed_cells) {
            report_.at(file_, line,
                       "tile " + std::to_string(value) + " lies beyond the tile-set's " + std::to_string(tiles_) +
                           " tiles" + where);
        }
    }

    // The cells past the listed ones, counted.
    void report_tally() {
        // With 13 such cells, ten have had their own line and this one says that 3 more hold no
        // tile number.
        if (not_tile_ > listed_cells)
            report_.in(file_, std::to_string(not_tile_ - listed_cells) + " more cells hold no tile number");
        if (beyond_ > listed_cells)
            report_.in(file_, std::to_string(beyond_ - listed_cells) + " more cells lie beyond the tile-set's " +
                                  std::to_string(tiles_) + " tiles");
        report_.problems += std::max(0, not_tile_ - listed_cells) + std::max(0, beyond_ - listed_cells);
    }

    // What follows the last page: more pages than map1.txt gives, or junk.
    void report_rest(NumberSource& source) {
        int line = 0;
        const long long extra = count_following_words(source, line);
        if (extra == 0) return;
        // A page takes one number for its page line plus one for each cell. The cast comes before
        // the product so that it is worked out in 64 bits.
        const long long block = 1 + static_cast<long long>(size_.map_rows) * size_.map_cols;
        // The page count is rounded up: for pages of 2 x 3 cells a block is 7 numbers, so 8
        // numbers left over make (8 + 6) / 7 = 2 pages.
        report_.at(file_, line,
                   "more follows the " + std::to_string(size_.pages) + " pages that map1.txt gives (" +
                       std::to_string(extra) + " more numbers, about " + std::to_string((extra + block - 1) / block) +
                       " pages)");
    }

private:
    Report& report_;
    std::string file_;
    MapSize size_;
    // Stays -1, for not known, until set_map gives a count.
    long long tiles_ = -1;
    bool stopped_ = false;
    int beyond_ = 0, not_tile_ = 0;
};

// Whether the size line gives a map the grids can hold; each field out of its range is reported.
bool check_sizes(Report& report, const MapSize& size) {
    bool holdable = true;
    // Does not return at the first bad field, so one run lists every field that is out of its
    // range.
    auto bad = [&](const std::string& what) {
        report.at(map_file_names[0], 2, "size line: " + what);
        holdable = false;
    };
    if (size.tile_width < 1 || size.tile_width > max_tile_size)
        bad("tile width " + std::to_string(size.tile_width) + " is not in 1.." + std::to_string(max_tile_size));
    if (size.tile_height < 1 || size.tile_height > max_tile_size)
        bad("tile height " + std::to_string(size.tile_height) + " is not in 1.." + std::to_string(max_tile_size));
    if (size.map_cols < 1 || size.map_cols > max_map_cols)
        bad(std::to_string(size.map_cols) + " map columns is not in 1.." + std::to_string(max_map_cols));
    if (size.map_rows < 1 || size.map_rows > max_map_rows)
        bad(std::to_string(size.map_rows) + " map rows is not in 1.." + std::to_string(max_map_rows));
    if (size.pages < 0 || size.pages > max_page)
        bad(std::to_string(size.pages) + " pages is not in 0.." + std::to_string(max_page));
    // Asked only when each field is in its own range, because this is about rows and columns
    // together: a map taller than the grid's usual rows must be narrower.
    if (holdable && !map_size_holdable(size))
        bad("a map of more than " + std::to_string(grid_rows) + " rows can have at most " +
            std::to_string(tall_map_cols) + " columns, not " + std::to_string(size.map_cols));
    return holdable;
}

// How many tiles the tile-set has, or -1 when it cannot be known (problem reported).
long long check_tileset(Report& report, const std::string& name, const MapSize& size) {
    if (!names_tileset(name)) return 1;  // the one-tile placeholder
    if (!file_exists(name)) {
        report.at(map_file_names[0], 1, "the tile-set image " + in_quotes(name) + " is missing");
        return -1;
    }
    Picture image;
    std::string fault;
    if (!load_tileset_picture(name, image, &fault)) {
        report.in(name, "the tile-set image " + fault);
        return -1;
    }
    long long cols = image.width / size.tile_width, rows = image.height / size.tile_height;
    if (cols * rows == 0)
        report.in(name, "the image (" + std::to_string(image.width) + " x " + std::to_string(image.height) +
                            ") is smaller than one tile of " + std::to_string(size.tile_width) + " x " +
                            std::to_string(size.tile_height));
    return cols * rows;
}

// The tile count the image's header gives, or -1 when it gives none that
// decoding would confirm (the image is missing, too large or damaged, or not
// an image at all): what check_tileset finds, known before the image is decoded.
long long header_tile_count(const std::string& name, const MapSize& size) {
    if (!names_tileset(name)) return 1;
    std::string bytes;
    if (read_small_regular_file(name.c_str(), std::size_t{64} << 20, bytes) != SmallFileRead::read) return -1;
    const ImageCheck image = check_image_bytes(bytes);
    if (image.verdict != ImageVerdict::fits) return -1;
    return image.width / size.tile_width * (image.height / size.tile_height);
}

}  // namespace

int run_check(const CheckOptions&) {
    // What is found before the cells, in `report`, is printed as it comes;
    // each file's cells report into their own lines, printed file by file.
    Report total, report, file_reports[3];
    FileCheck files[3] = {{file_reports[0], map_file_names[0]},
                          {file_reports[1], map_file_names[1]},
                          {file_reports[2], map_file_names[2]}};
    auto stop_here = [&](MapSetReader& open) {
        close_map_set(open);
        report.hand_to(total);
        return 1;
    };
    MapSetReader reader;
    for (int layer = 0; layer < 3; ++layer) reader.watch[layer] = &files[layer];
    if (!open_map_set_read_only(reader)) {
        report.in(map_file_names[0], "missing: there is no map set here");
        return stop_here(reader);
    }
    file_reports[0].hand_to(total);  // what the size line met
    if (reader.name_line_too_long) {
        report.at(map_file_names[0], 1,
                  "line 1 is longer than " + std::to_string(max_name_line) + " bytes; Load refuses the file");
        return stop_here(reader);
    }
    const std::string& name = reader.tileset_name;
    if (name.empty()) report.at(map_file_names[0], 1, "line 1 names no tile-set image (\"???\" stands for none)");
    const MapSize size = reader.size;
    if (files[0].stopped() || !check_sizes(report, size)) return stop_here(reader);
    // The image is decoded beside the reading of the cells, which take the
    // tile count its header gives; should decoding find another, the cells
    // are read again with that.
    long long tiles = -1;
    std::thread decoder;
    const long long expected = name.empty() ? -1 : header_tile_count(name, size);
    if (!name.empty()) {
        auto decode = [&] { tiles = check_tileset(report, name, size); };
        try {
            if (expected >= 0) decoder = std::thread(decode);
        } catch (const std::system_error&) {
        }
        if (!decoder.joinable()) decode();
    }
    auto check_cells = [&](long long tile_count) {
        // Each file through all its pages, into a page slot of its own; the three side by side.
        open_layer_files(reader);
        auto check_file = [&](int layer) {
            FileCheck& file = files[layer];
            auto slot = std::make_unique<std::uint32_t[]>(page_cells);
            file.set_map(size, tile_count);
            for (int page = 1; page <= size.pages && !file.stopped(); ++page) {
                read_page_slot(reader.files[layer], slot.get(), size, page, file);
                drop_read_bytes(reader.files[layer]);
            }
            file.report_tally();
            if (!file.stopped()) file.report_rest(reader.files[layer]);
        };
        std::thread helpers[3];
        for (int layer = 1; layer < 3; ++layer) {
            if (!reader.open[layer]) continue;  // a layer without tiles
            try {
                helpers[layer] = std::thread(check_file, layer);
            } catch (const std::system_error&) {
                // read below, in this thread
            }
        }
        check_file(0);
        for (int layer = 1; layer < 3; ++layer) {
            if (helpers[layer].joinable())
                helpers[layer].join();
            else if (reader.open[layer])
                check_file(layer);
        }
        close_map_set(reader);
    };
    check_cells(decoder.joinable() ? expected : tiles);
    if (decoder.joinable()) {
        decoder.join();
        if (tiles != expected) {
            // Read again from the start: what map1.txt's first lines met is told already.
            Report heading;
            FileCheck again(heading, map_file_names[0]);
            reader = MapSetReader{};
            reader.watch[0] = &again;
            const bool reopened = open_map_set_read_only(reader);
            for (int layer = 0; layer < 3; ++layer) {
                files[layer].restart();
                file_reports[layer] = Report{};
                if (layer > 0) reader.watch[layer] = &files[layer];
            }
            if (reopened) check_cells(tiles);
        }
    }
    report.hand_to(total);
    for (Report& file_report : file_reports) file_report.hand_to(total);
    // The terrain sets' notes leave the status as it is.
    if (names_tileset(name) && file_exists(terrain_file_name(name))) {
        bool had_terrain = false;
        for (const std::string& note : terrain_notes(*read_map_set_here(), had_terrain))
            std::cout << "note: " << note << "\n";
    }
    if (total.problems == 0) {
        std::cerr << "map set ok: " << size.pages << " pages of " << size.map_cols << " x " << size.map_rows
                  << " cells, tiles of " << size.tile_width << " x " << size.tile_height << "\n";
        return 0;
    }
    std::cerr << total.problems << (total.problems == 1 ? " problem\n" : " problems\n");
    return 1;
}
