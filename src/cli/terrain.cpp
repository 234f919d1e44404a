// tarvilo terrain list|init|check and tarvilo autotile: the terrain sets of
// the map set's tile-set (its terrain file, "<image>.terrain"), a set made
// from a layout table for a sheet without terrain data, the cells whose tile
// disagrees with a neighbour, and every terrain cell's tile chosen again by
// the autotile rule (model/autotile.h), written with the editor's own save.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"

#include "model/autotile.h"
#include "model/grid.h"
#include "model/map_set.h"
#include "model/regular_file.h"
#include "model/terrain_layouts.h"
#include "model/terrain_set.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

namespace {

// Caps the cells and the missing combinations written out in a message. The totals beside them
// still count everything, so a long list shortens the text and not the number.
constexpr int listed_cells = 10;

// Joins the eight places with commas, in place order and with 0 left in, so the position of a
// number tells its place: "0,1,0,2,0,1,0,1" has terrain 2 at place 3.
std::string places_text(const TerrainId& t) {
    std::string out;
    for (int p = 0; p < 8; ++p) out.append(p ? "," : "").append(std::to_string(t[static_cast<std::size_t>(p)]));
    return out;
}

// Prints both numbers as they are given, without adding one, whereas the messages of
// read_terrain_csv count rows and columns from 1.
std::string cell_text(int row, int col) { return "row " + std::to_string(row) + " column " + std::to_string(col); }

// Thirteen cells give the first ten and then " and 3 more"; exactly ten give no tail, and an empty
// list gives an empty text.
std::string cells_text(const std::vector<std::pair<int, int>>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size() && i < listed_cells; ++i)
        out += (i ? ", " : "") + cell_text(cells[i].first, cells[i].second);
    if (cells.size() > listed_cells) out += " and " + std::to_string(cells.size() - listed_cells) + " more";
    return out;
}

// The map set's terrain file read whole; false when there is none. Fails on a
// file that is too large or malformed, naming its line.
bool read_terrain_sets_here(const std::string& tileset_name, TerrainSets& sets, std::string& file) {
    // Set before the file is read, so that callers can name the file in their message even when
    // the answer is false.
    file = terrain_file_name(tileset_name);
    TerrainFileError error;
    // The cases that call fail() need no break because it does not return; it leaves by the
    // CommandError that terrain_notes catches. Only a missing file is an ordinary answer here.
    switch (read_terrain_file(file, sets, error)) {
        case TerrainFileRead::missing: return false;
        case TerrainFileRead::too_large:
            fail(file + ": larger than " + std::to_string(max_terrain_file_bytes >> 20) + " MB; not read");
        case TerrainFileRead::malformed: fail(file + ":" + std::to_string(error.line) + ": " + error.what);
        case TerrainFileRead::read: break;
    }
    return true;
}

// Call this before working out a terrain file name, which is derived from the tile-set's name. The
// size returned is a reference into `map`, so it lasts only as long as the document does.
const MapSize& checked_tileset(const MapDocument& map) {
    if (!names_tileset(map.tileset_name))
        fail("the map set names no tile-set image (line 1 of map1.txt is \"???\"): terrain sets belong to a tile-set");
    return map.size;
}

// One page of a layer as tile numbers, row by row, and back.
std::vector<std::int32_t> page_cells_of(const MapDocument& map, int layer, int page) {
    // `layer` counts from 0 here, as an index into map.layers, while `page` counts from 1.
    const MapSize& s = map.size;
    // One factor is widened before multiplying, so the product is worked out in std::size_t and
    // not in int.
    std::vector<std::int32_t> cells(static_cast<std::size_t>(s.map_rows) * s.map_cols);
    // Rows follow each other without gaps: with 20 columns, row 2 column 3 lands at 2 * 20 + 3 =
    // 43. put_page_cells must use the same order.
    for (int row = 0; row < s.map_rows; ++row)
        for (int col = 0; col < s.map_cols; ++col)
            cells[static_cast<std::size_t>(row) * s.map_cols + col] =
                get_cell(map.layers[layer], cell_index(page, row, col));
    return cells;
}

// The way back from page_cells_of: `cells` must have the map's rows and columns, and `layer`
// counts from 0. Returns how many cells got another value, which run_autotile uses to decide
// whether to save at all.
long long put_page_cells(MapDocument& map, int layer, int page, const std::vector<std::int32_t>& cells) {
    const MapSize& s = map.size;
    long long changed = 0;
    for (int row = 0; row < s.map_rows; ++row)
        for (int col = 0; col < s.map_cols; ++col) {
            const std::int32_t v = cells[static_cast<std::size_t>(row) * s.map_cols + col];
            const int index = cell_index(page, row, col);
            // Equal cells are passed over, so the count holds real differences only, however often
            // a value changed in the copy meanwhile.
            if (get_cell(map.layers[layer], index) == v) continue;
            set_cell(map.layers[layer], index, v);
            ++changed;
        }
    return changed;
}

// An empty name chooses every set in file order. The result is never empty, since finding none
// fails, and its pointers lead into `sets`, which must outlive them and must not grow while they
// are used.
std::vector<const TerrainSet*> chosen_sets(const TerrainSets& sets, const std::string& name, const std::string& file) {
    std::vector<const TerrainSet*> chosen;
    for (const TerrainSet& set : sets.sets)
        if (name.empty() || set.name == name) chosen.push_back(&set);
    if (chosen.empty()) {
        // The names that do exist go into the message; a file without sets leaves that part out.
        std::string all;
        for (const TerrainSet& set : sets.sets) all += (all.empty() ? "" : ", ") + in_quotes(set.name);
        fail(file + " holds no set named " + in_quotes(name) + (all.empty() ? "" : "; it holds " + all));
    }
    return chosen;
}

// One terrain name per cell: rows of comma-separated names; an empty field is no terrain.
std::vector<std::uint8_t> read_terrain_csv(const std::string& path, const TerrainSet& set, const MapSize& size) {
    // Returns one number per cell, row by row: 0 for no terrain, otherwise the terrain's place in
    // the set counted from 1. Anything that does not fit the map or the set stops the command with
    // the file and row named.
    std::string text;
    switch (read_small_regular_file(path.c_str(), 64u << 20, text)) {
        case SmallFileRead::missing: fail(in_quotes(path) + " cannot be opened (or is not a regular file)");
        case SmallFileRead::too_large: fail(in_quotes(path) + " is larger than 64 MB");
        case SmallFileRead::read: break;
    }
    // Numbers start at 1 because 0 is taken by "no terrain": the first terrain of the set is 1,
    // the second 2. If two terrains share a name, the later one is found.
    std::map<std::string, std::uint8_t> number;
    for (std::size_t n = 0; n < set.terrains.size(); ++n)
        number[set.terrains[n].name] = static_cast<std::uint8_t>(n + 1);
    // Everything starts as 0, so short rows, missing rows and empty fields need no handling of
    // their own: they leave their cells without terrain.
    std::vector<std::uint8_t> terrains(static_cast<std::size_t>(size.map_rows) * size.map_cols, 0);
    std::istringstream in(text);
    int row = 0;
    for (std::string line; std::getline(in, line); ++row) {
        // Lines may end in CR LF; getline takes off only the LF, and a CR left behind would become
        // part of the last name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Rows below the map are accepted while they hold nothing but commas and spaces; the first
        // one with a name in it fails.
        if (row >= size.map_rows) {
            if (line.find_first_not_of(", ") == std::string::npos) continue;
            fail(path + ":" + std::to_string(row + 1) + ": the map has only " + std::to_string(size.map_rows) +
                 " rows");
        }
        std::stringstream fields(line);
        int col = 0;
        for (std::string field; std::getline(fields, field, ','); ++col) {
            // Only spaces around the name are cut, those inside stay: " deep water " becomes "deep
            // water". A field of spaces alone becomes empty.
            const auto first = field.find_first_not_of(' '), last = field.find_last_not_of(' ');
            field = first == std::string::npos ? "" : field.substr(first, last - first + 1);
            // Tested before the column limit, so trailing commas beyond the map's last column do
            // no harm. The loop still counts the column.
            if (field.empty()) continue;
            if (col >= size.map_cols)
                fail(path + ":" + std::to_string(row + 1) + ": the map has only " + std::to_string(size.map_cols) +
                     " columns");
            // The match is exact, upper and lower case included.
            auto it = number.find(field);
            if (it == number.end())
                fail(path + ":" + std::to_string(row + 1) + ": column " + std::to_string(col + 1) + ": set " +
                     in_quotes(set.name) + " has no terrain " + in_quotes(field));
            terrains[static_cast<std::size_t>(row) * size.map_cols + col] = it->second;
        }
    }
    return terrains;
}

// Writes its report to standard output and changes nothing. For each set it gives the terrains
// with their tile counts, then the combinations for which the set has no tile.
int run_terrain_list(const MapDocument& map, const TerrainSets& sets, const std::string& file) {
    std::cout << file << ": " << sets.sets.size() << (sets.sets.size() == 1 ? " set\n" : " sets\n");
    for (const TerrainSet& set : sets.sets) {
        std::cout << "set " << in_quotes(set.name) << ": " << terrain_kind_name(set.kind) << ", " << set.terrains.size()
                  << " terrains, " << set.tiles.size() << " tiles";
        if (set.tile >= 0) std::cout << ", shown by tile " << set.tile;
        std::cout << "\n";
        for (std::size_t n = 0; n < set.terrains.size(); ++n) {
            const Terrain& t = set.terrains[n];
            // `some` counts tiles with the terrain at one counted place or more, `whole` those
            // with it at every counted place. Where a kind counts four places, a tile with the
            // terrain at three adds to `some` only, and one with all four adds to both.
            int some = 0, whole = 0;
            for (const TerrainTile& tile : set.tiles) {
                int at = 0, counted = 0;
                // Places that the set's kind does not count are left out of both numbers, or no
                // tile of such a kind could reach `whole`.
                for (int p = 0; p < 8; ++p)
                    if (place_counts(set.kind, p)) {
                        ++counted;
                        // Tiles store terrain numbers from 1, while n is an index from 0.
                        at += tile.terrains[static_cast<std::size_t>(p)] == n + 1;
                    }
                some += at > 0;
                whole += at == counted;
            }
            std::cout << "  terrain " << n + 1 << " " << in_quotes(t.name) << " " << t.colour;
            if (t.tile >= 0) std::cout << " tile " << t.tile;
            std::cout << ": " << some << " tiles show it, " << whole << " wholly\n";
        }
        // The search is given this bound. A result of exactly this length may have been cut short,
        // which is why the text then says "at least".
        const std::size_t limit = 1000;
        const std::vector<TerrainId> missing = TerrainRule(set).missing_combinations(limit);
        if (missing.empty()) {
            std::cout << "  every combination of its terrains has a tile\n";
        } else {
            std::cout << "  missing " << (missing.size() == limit ? "at least " : "") << missing.size()
                      << " combinations:";
            for (std::size_t i = 0; i < missing.size() && i < listed_cells; ++i)
                std::cout << " " << places_text(missing[i]);
            if (missing.size() > listed_cells) std::cout << " ...";
            std::cout << "\n";
        }
    }
    (void)map;
    return 0;
}

// Adds one set to those already read and writes the whole file again, so the earlier sets stay.
// `sets` is empty when there was no file yet. Every check comes before the set is added, so a
// refusal leaves the file untouched.
int run_terrain_init(const MapDocument& map, TerrainSets& sets, const std::string& file, const TerrainOptions& o) {
    const TerrainLayout* layout = terrain_layout(o.layout);
    if (!layout) fail("no layout " + in_quotes(o.layout) + "; the layouts are corner16 and blob47", 2);
    if (o.name.empty()) fail("the set needs a name", 2);
    // Names have to stay unique within the file, because --set picks a set by name alone.
    if (sets.find(o.name)) fail(file + " holds a set named " + in_quotes(o.name) + " already");
    if (!o.terrains.empty() && o.terrains.size() != 2) fail("--terrains takes two names, A,B", 2);
    const std::string a = o.terrains.empty() ? layout->default_terrains[0] : o.terrains[0];
    const std::string b = o.terrains.empty() ? layout->default_terrains[1] : o.terrains[1];
    if (a.empty() || b.empty() || a == b) fail("--terrains takes two different names", 2);
    Picture image;
    if (!file_exists(map.tileset_name)) fail("the tile-set image " + in_quotes(map.tileset_name) + " is missing");
    if (!load_tileset_picture(map.tileset_name, image))
        fail("the tile-set image " + in_quotes(map.tileset_name) + " cannot be decoded");
    // Whole tiles only: a picture 100 pixels wide with tiles of 32 has 3 columns, and the 4 pixels
    // left over belong to none.
    const int sheet_cols = image.width / map.size.tile_width, sheet_rows = image.height / map.size.tile_height;
    // Must stay ahead of the division below: a picture narrower than one tile gives 0 columns and
    // so 0 tiles, every `at` is refused here, and sheet_cols is never a zero divisor.
    if (o.at < 0 || o.at >= sheet_cols * sheet_rows)
        fail("tile " + std::to_string(o.at) + " is not in the tile-set's " + std::to_string(sheet_cols * sheet_rows) +
             " tiles");
    // In a sheet of 16 columns, tile 37 is column 5, row 2.
    const int col = o.at % sheet_cols, row = o.at / sheet_cols;
    // The layout is a block that may not wrap onto the next row: 4 columns starting at column 13
    // of 16 would need 17 and are refused.
    if (col + layout->cols > sheet_cols || row + layout->rows > sheet_rows)
        fail(std::string("the layout ") + layout->name + " is " + std::to_string(layout->cols) + " x " +
             std::to_string(layout->rows) + " tiles; from tile " + std::to_string(o.at) + " (column " +
             std::to_string(col) + ", row " + std::to_string(row) + ") it runs past the tile-set's " +
             std::to_string(sheet_cols) + " x " + std::to_string(sheet_rows));
    sets.sets.push_back(layout_terrain_set(*layout, o.name, o.at, sheet_cols, a, b));
    write_file_atomically(file, terrain_sets_text(sets));
    std::cerr << "tarvilo: wrote set " << in_quotes(o.name) << " (" << layout->name << ", "
              << sets.sets.back().tiles.size() << " tiles from tile " << o.at << ") into " << file << "\n";
    return 0;
}

}  // namespace

// Checks each set against each page of the three layers and returns one line per finding, without
// changing the map. `had_terrain` tells an empty result apart: false means there was no terrain
// file to check, true means it was checked and nothing was found.
std::vector<std::string> terrain_notes(const MapDocument& map, bool& had_terrain) {
    std::vector<std::string> notes;
    had_terrain = false;
    if (!names_tileset(map.tileset_name)) return notes;
    TerrainSets sets;
    std::string file;
    // A file that is too large or malformed becomes the only note, with `had_terrain` true,
    // instead of ending the calling command.
    try {
        if (!read_terrain_sets_here(map.tileset_name, sets, file)) return notes;
    } catch (const CommandError& e) {
        had_terrain = true;
        notes.push_back(e.what());
        return notes;
    }
    had_terrain = true;
    for (const TerrainSet& set : sets.sets) {
        // Built once per set and used for all its layers and pages.
        const TerrainRule rule(set);
        for (int layer = 0; layer < 3; ++layer)
            for (int page = 1; page <= map.size.pages; ++page) {
                std::vector<std::int32_t> cells = page_cells_of(map, layer, page);
                // The block points into `cells` and does not own them, so the vector has to stay
                // alive and unresized while the block is in use.
                const CellBlock block{
                    cells.data(), map.size.map_rows, map.size.map_cols, map.size.map_cols, page, 0, 0};
                const auto wrong = disagreeing_cells(rule, block);
                // The cells whose terrains, as the rule reads them from the tiles, no tile of the set has.
                std::vector<std::int32_t> copy = cells;
                // resolve_cells writes the tiles it chooses through the block, which is how
                // run_autotile gets its result. Here it is given a copy that is then dropped,
                // since only the list of inexact cells is wanted.
                const CellBlock chosen{
                    copy.data(), map.size.map_rows, map.size.map_cols, map.size.map_cols, page, 0, 0};
                const Resolved resolved = resolve_cells(rule, field_from_tiles(rule, chosen), chosen);
                if (!resolved.inexact.empty())
                    notes.push_back(std::string(map_file_names[layer]) + ": page " + std::to_string(page) + ", set " +
                                    in_quotes(set.name) + ": " + std::to_string(resolved.inexact.size()) +
                                    (resolved.inexact.size() == 1 ? " cell" : " cells") +
                                    " where no tile of the set has their terrains (the nearest is shown): " +
                                    cells_text(resolved.inexact));
                // The inexact note is already added by now, so a page can give that note, this
                // one, or both.
                if (wrong.empty()) continue;
                notes.push_back(std::string(map_file_names[layer]) + ": page " + std::to_string(page) + ", set " +
                                in_quotes(set.name) + ": " + std::to_string(wrong.size()) +
                                (wrong.size() == 1 ? " cell disagrees" : " cells disagree") +
                                " with a neighbour (tarvilo autotile chooses them again): " + cells_text(wrong));
            }
    }
    return notes;
}

// Any action other than init and list runs the check. The check returns 1 when there are notes and
// 0 when there are none; the notes go to standard output and the all-clear to standard error.
int run_terrain(const TerrainOptions& options) {
    const std::unique_ptr<MapDocument> map = read_map_set_here();
    checked_tileset(*map);
    TerrainSets sets;
    std::string file;
    // Kept as a flag instead of failing at once, because init is the one action that may start
    // without a terrain file.
    const bool present = read_terrain_sets_here(map->tileset_name, sets, file);
    if (options.action == "init") return run_terrain_init(*map, sets, file, options);
    if (!present)
        fail("the tile-set has no terrain file " + in_quotes(file) +
             "; import a map whose tile-set has terrain sets, or make one with tarvilo terrain init");
    if (options.action == "list") return run_terrain_list(*map, sets, file);
    // Needed for the call only: a missing file has already failed above.
    bool had = false;
    const std::vector<std::string> notes = terrain_notes(*map, had);
    for (const std::string& note : notes) std::cout << "note: " << note << "\n";
    if (notes.empty()) std::cerr << "terrain ok: every cell of a terrain set agrees with its neighbours\n";
    return notes.empty() ? 0 : 1;
}

// Works in one of two ways: with --from the terrains come from a CSV for a single page and layer,
// otherwise they are read back from the tiles already in the map. Both choose tiles in a copy of
// the page, put back what differs and share the save at the end.
int run_autotile(const AutotileOptions& options) {
    // Has to come before the map set is read, so that what is loaded is the state after the
    // interrupted save was dealt with.
    complete_interrupted_save("cannot be completed; nothing was changed");
    const std::unique_ptr<MapDocument> map = read_map_set_here();
    const MapSize& size = checked_tileset(*map);
    TerrainSets sets;
    std::string file;
    if (!read_terrain_sets_here(map->tileset_name, sets, file))
        fail("the tile-set has no terrain file " + in_quotes(file) +
             "; import a map whose tile-set has terrain sets, or make one with tarvilo terrain init");
    if (size.pages < 1) fail("the map set has no pages in use");
    // Page 0 means that no page was asked for, and it passes this test.
    if (options.page > size.pages)
        fail("page " + std::to_string(options.page) + " is not in use: the map set has " + std::to_string(size.pages) +
             " pages");
    const std::vector<const TerrainSet*> chosen = chosen_sets(sets, options.set, file);
    long long changed = 0, inexact = 0;
    if (!options.from.empty()) {
        // The names in the CSV are looked up in one set. --set may be left out when the file holds
        // just one.
        if (chosen.size() != 1) fail("--from needs --set NAME: " + file + " holds several sets", 2);
        const TerrainSet& set = *chosen[0];
        // Without options the CSV goes to page 1 of the first layer. The layer option counts from
        // 1 and the index from 0, so 3 becomes 2.
        const int page = options.page ? options.page : 1, layer = options.layer ? options.layer - 1 : 0;
        const std::vector<std::uint8_t> terrains = read_terrain_csv(options.from, set, size);
        std::vector<std::int32_t> cells = page_cells_of(*map, layer, page);
        const TerrainRule rule(set);
        const Resolved resolved =
            resolve_cells(rule, field_from_cell_terrains(terrains, size.map_rows, size.map_cols),
                          {cells.data(), size.map_rows, size.map_cols, size.map_cols, page, 0, 0}, &terrains);
        // The cells were filled through the block in the call above, so this must follow it.
        changed += put_page_cells(*map, layer, page, cells);
        inexact += static_cast<long long>(resolved.inexact.size());
        if (!resolved.inexact.empty())
            std::cerr << "tarvilo: note: " << map_file_names[layer] << ": page " << page << ", set "
                      << in_quotes(set.name) << ": no tile has the terrains of " << resolved.inexact.size()
                      << " cells, the nearest was taken: " << cells_text(resolved.inexact) << "\n";
    } else {
        for (int page = 1; page <= size.pages; ++page) {
            // Zero stands for "all", for the page here and for the layer below; a layer option of
            // 2 keeps index 1 only.
            if (options.page && page != options.page) continue;
            for (int layer = 0; layer < 3; ++layer) {
                if (options.layer && layer != options.layer - 1) continue;
                std::vector<std::int32_t> cells = page_cells_of(*map, layer, page);
                // The sets work one after another on the same copy, so a later set reads the tiles
                // an earlier one has just chosen. Their order in the file can therefore matter.
                for (const TerrainSet* set : chosen) {
                    const TerrainRule rule(*set);
                    const CellBlock block{cells.data(), size.map_rows, size.map_cols, size.map_cols, page, 0, 0};
                    // The terrains are read from the block before the call starts to overwrite it,
                    // because the field is an argument and is finished first.
                    const Resolved resolved = resolve_cells(rule, field_from_tiles(rule, block), block);
                    inexact += static_cast<long long>(resolved.inexact.size());
                    if (!resolved.inexact.empty())
                        std::cerr << "tarvilo: note: " << map_file_names[layer] << ": page " << page << ", set "
                                  << in_quotes(set->name) << ": no tile has the terrains of " << resolved.inexact.size()
                                  << " cells, the nearest was taken: " << cells_text(resolved.inexact) << "\n";
                }
                // Put back once, after all sets, so a cell that one set changes and another
                // restores is not counted.
                changed += put_page_cells(*map, layer, page, cells);
            }
        }
    }
    // With nothing changed the files are not written at all.
    if (changed > 0 && !save_map_set(*map, true)) fail("the map set could not be saved; the old one is kept");
    // Cells without a fitting tile are reported, but they do not make the command fail: it returns
    // 0 either way.
    std::cerr << "tarvilo: autotile: " << changed << (changed == 1 ? " cell" : " cells") << " changed";
    if (inexact) std::cerr << ", " << inexact << " without a tile of their terrains";
    std::cerr << (changed ? "" : "; the map set is as it was") << "\n";
    return 0;
}
