// tarvilo export tmx|tmj|csv: the map set in the formats other map tools and
// game engines read. TMX and TMJ: an orthogonal map, one tileset with its
// image and the mask colour as its transparent colour, three CSV tile layers;
// tile n is gid n + 1 and an empty cell gid 0. CSV: one file per layer and
// page holding the cells' numbers. Every file goes through a temporary.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"
#include "cli/tiled_terrain.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tileset as an export names it.
struct TilesetInfo {
    std::string image;  // absolute path of the image the export refers to
    int image_width = 0, image_height = 0;
    int columns = 0, count = 0;
    std::string name;                      // the image's name without extension
    std::vector<TerrainSet> terrain_sets;  // from the image's terrain file, written as Wang sets
};

// Decimal text of small numbers, looked up rather than formatted: nearly every
// number written is a gid below ten thousand, or -1 in a CSV export.
struct SmallNumbers {
    std::array<std::array<char, 8>, 10001> text;  // digits then a comma, from -1 on
    std::array<std::uint8_t, 10001> length;
    SmallNumbers() {
        for (int v = -1; v < 10000; ++v) {
            std::string s = std::to_string(v) + ",";
            std::memcpy(text[v + 1].data(), s.data(), s.size());
            length[v + 1] = static_cast<std::uint8_t>(s.size());
        }
    }
};
const SmallNumbers small_numbers;
constexpr std::size_t max_number_text = 12;  // "-2147483648,"

// Appends "v," to out; there must be room for 8 bytes or max_number_text, whichever is more.
inline char* put_number(char* out, std::int64_t v) {
    if (v >= -1 && v < 10000) [[likely]] {
        std::memcpy(out, small_numbers.text[v + 1].data(), 8);
        return out + small_numbers.length[v + 1];
    }
    auto [end, error] = std::to_chars(out, out + max_number_text, v);
    *end = ',';
    return end + 1;
}

struct Exporter {
    const MapDocument& map;
    TilesetInfo tileset;
    long long dropped = 0;                   // cells beyond the tile-set, exported empty
    std::unique_ptr<char[]> text = nullptr;  // one layer of a page as text, kept from page to page
    std::size_t text_size = 0;

    // The page being written, one page slot of stored cells per layer (tile + 1, 0 for empty).
    std::unique_ptr<std::uint32_t[]> slots[3] = {nullptr, nullptr, nullptr};

    // Reads the next page of the three files into the slots; a file that has
    // ended or is absent leaves its cells empty, as in the editor's fresh grids.
    void read_page(MapSetReader& reader) {
        for (int layer = 0; layer < 3; ++layer) {
            if (!slots[layer]) slots[layer] = std::make_unique<std::uint32_t[]>(page_cells);
            std::fill_n(slots[layer].get(), page_cells, 0u);
            if (reader.open[layer]) read_page_slot(reader.files[layer], slots[layer].get(), map.size);
        }
    }

    const std::uint32_t* stored_row(int layer, int, int row) const {
        return slots[layer - 1].get() + cell_index(0, row, 0);
    }

    // The gid of a stored cell: the stored form itself for a tile of the
    // tile-set or an empty cell; 0, counted as dropped, for anything else.
    std::uint32_t gid(std::uint32_t stored) {
        if (stored <= static_cast<std::uint32_t>(tileset.count)) [[likely]]
            return stored;
        ++dropped;
        return 0;
    }

    // Room for a layer of a page, every number at its longest.
    char* layer_text() {
        const MapSize& s = map.size;
        std::size_t need = static_cast<std::size_t>(s.map_rows) * (s.map_cols * max_number_text + 1) + 16;
        if (need > text_size) {
            text = std::make_unique_for_overwrite<char[]>(need);
            text_size = need;
        }
        return text.get();
    }

    // The gids of one layer of a page as the CSV text of a TMX layer: a line
    // per row, each gid followed by a comma but the very last.
    std::size_t layer_csv(int layer, int page) {
        const MapSize& s = map.size;
        char* const start = layer_text();
        char* p = start;
        *p++ = '\n';
        for (int row = 0; row < s.map_rows; ++row) {
            const std::uint32_t* cells = stored_row(layer, page, row);
            for (int col = 0; col < s.map_cols; ++col) p = put_number(p, gid(cells[col]));
            if (row == s.map_rows - 1) --p;  // no comma after the last gid
            *p++ = '\n';
        }
        return static_cast<std::size_t>(p - start);
    }

    std::string image_reference(const std::string& file) const {
        fs::path dir = fs::path(file).parent_path();
        return fs::path(tileset.image).lexically_relative(dir).generic_string();
    }

    // Every file of the export, written whole before any is put in place, so
    // that an export that fails on the way (a full disk) replaces nothing.
    std::vector<std::unique_ptr<AtomicFile>> outputs = {};
    AtomicFile& output(const std::string& file) {
        outputs.push_back(std::make_unique<AtomicFile>(file));
        return *outputs.back();
    }
    void put_in_place() {
        for (std::unique_ptr<AtomicFile>& file : outputs) file->commit();
        outputs.clear();
    }

    void write_tmx(int page, const std::string& file);
    void write_tmj(int page, const std::string& file);
    void write_csv(int page, const std::string& prefix);
};

std::string xml_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xml_escaped(value) + "\"";
}
std::string attr(const char* name, int value) { return attr(name, std::to_string(value)); }

void Exporter::write_tmx(int page, const std::string& file) {
    const MapSize& s = map.size;
    std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" tiledversion=\"1.8.2\""
        " orientation=\"orthogonal\" renderorder=\"right-down\"" +
        attr("width", s.map_cols) + attr("height", s.map_rows) + attr("tilewidth", s.tile_width) +
        attr("tileheight", s.tile_height) + " infinite=\"0\" nextlayerid=\"4\" nextobjectid=\"1\">\n";
    head += " <tileset firstgid=\"1\"" + attr("name", tileset.name) + attr("tilewidth", s.tile_width) +
            attr("tileheight", s.tile_height) + attr("tilecount", tileset.count) + attr("columns", tileset.columns) +
            ">\n";
    head += "  <image" + attr("source", image_reference(file)) + " trans=\"ff00ff\"" +
            attr("width", tileset.image_width) + attr("height", tileset.image_height) + "/>\n";
    head += xml_terrain_sets(tileset.terrain_sets, tileset.count) + " </tileset>\n";
    AtomicFile& out = output(file);
    out.write(head);
    for (int layer = 1; layer <= 3; ++layer) {
        out.write(" <layer" + attr("id", layer) + attr("name", "layer " + std::to_string(layer)) +
                  attr("width", s.map_cols) + attr("height", s.map_rows) + ">\n  <data encoding=\"csv\">");
        out.write(text.get(), layer_csv(layer, page));
        out.write("</data>\n </layer>\n");
    }
    out.write("</map>\n");
    out.finish();
}

void Exporter::write_tmj(int page, const std::string& file) {
    const MapSize& s = map.size;
    nlohmann::ordered_json doc;
    doc["compressionlevel"] = -1;
    doc["height"] = s.map_rows;
    doc["infinite"] = false;
    nlohmann::ordered_json layers = nlohmann::ordered_json::array();
    for (int layer = 1; layer <= 3; ++layer) {
        // The gids go in below, into the dumped text: a list of a million
        // numbers built as JSON values first would cost more than the rest.
        layers.push_back({{"data", nlohmann::ordered_json::array()},
                          {"height", s.map_rows},
                          {"id", layer},
                          {"name", "layer " + std::to_string(layer)},
                          {"opacity", 1},
                          {"type", "tilelayer"},
                          {"visible", true},
                          {"width", s.map_cols},
                          {"x", 0},
                          {"y", 0}});
    }
    doc["layers"] = std::move(layers);
    doc["nextlayerid"] = 4;
    doc["nextobjectid"] = 1;
    doc["orientation"] = "orthogonal";
    doc["renderorder"] = "right-down";
    doc["tiledversion"] = "1.8.2";
    doc["tileheight"] = s.tile_height;
    nlohmann::ordered_json tileset_json = nlohmann::ordered_json::object({{"columns", tileset.columns},
                                                                          {"firstgid", 1},
                                                                          {"image", image_reference(file)},
                                                                          {"imageheight", tileset.image_height},
                                                                          {"imagewidth", tileset.image_width},
                                                                          {"margin", 0},
                                                                          {"name", tileset.name},
                                                                          {"spacing", 0},
                                                                          {"tilecount", tileset.count},
                                                                          {"tileheight", s.tile_height},
                                                                          {"tilewidth", s.tile_width},
                                                                          {"transparentcolor", "#ff00ff"}});
    json_terrain_sets(tileset.terrain_sets, tileset.count, tileset_json);
    doc["tilesets"] = nlohmann::ordered_json::array({std::move(tileset_json)});
    doc["tilewidth"] = s.tile_width;
    doc["type"] = "map";
    doc["version"] = "1.8";
    doc["width"] = s.map_cols;
    // Every other string is escaped in the dump, so the first three empty
    // "data" lists are those of the layers, in their order.
    const std::string dumped = doc.dump() + "\n", empty_data = "\"data\":[]";
    AtomicFile& out = output(file);
    std::size_t from = 0;
    for (int layer = 1; layer <= 3; ++layer) {
        std::size_t at = dumped.find(empty_data, from) + empty_data.size() - 1;
        out.write(dumped.data() + from, at - from);
        char* const start = layer_text();
        char* p = start;
        for (int row = 0; row < s.map_rows; ++row) {
            const std::uint32_t* cells = stored_row(layer, page, row);
            for (int col = 0; col < s.map_cols; ++col) p = put_number(p, gid(cells[col]));
        }
        out.write(start, static_cast<std::size_t>(p - start) - 1);  // no comma after the last gid
        from = at;
    }
    out.write(dumped.data() + from, dumped.size() - from);
    out.finish();
}

void Exporter::write_csv(int page, const std::string& prefix) {
    const MapSize& s = map.size;
    for (int layer = 1; layer <= 3; ++layer) {
        char* const start = layer_text();
        char* p = start;
        for (int row = 0; row < s.map_rows; ++row) {
            const std::uint32_t* cells = stored_row(layer, page, row);
            for (int col = 0; col < s.map_cols; ++col)
                p = put_number(p, static_cast<std::int64_t>(gid(cells[col])) - 1);
            p[-1] = '\n';  // the row's last comma
        }
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-page-%02d-layer-%d.csv", page, layer);
        AtomicFile& out = output(prefix + suffix);
        out.write(start, static_cast<std::size_t>(p - start));
        out.finish();
    }
}

std::string stem_of(const std::string& name) { return fs::path(name).stem().string(); }

bool lower_extension_is(const std::string& name, const char* ext) {
    std::string e = fs::path(name).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e == ext;
}

// The tile-set of the map set, converted to PNG beside the export when the
// readers of these formats cannot load its format.
TilesetInfo prepare_tileset(const MapDocument& map, const std::string& out_dir, bool needs_image) {
    TilesetInfo info;
    if (!names_tileset(map.tileset_name)) {
        if (needs_image)
            fail("the map set names no tile-set image (line 1 of map1.txt is \"???\"): choose one in the editor first");
        info.count = 1;
        return info;
    }
    Picture image;
    if (!file_exists(map.tileset_name)) fail("the tile-set image " + in_quotes(map.tileset_name) + " is missing");
    std::string fault;
    if (!load_tileset_picture(map.tileset_name, image, &fault))
        fail("the tile-set image " + in_quotes(map.tileset_name) + " " + fault);
    info.image_width = image.width;
    info.image_height = image.height;
    info.columns = image.width / map.size.tile_width;
    info.count = info.columns * (image.height / map.size.tile_height);
    info.name = stem_of(map.tileset_name);
    info.image = fs::absolute(map.tileset_name).lexically_normal().string();
    // The terrain sets, read through the checked open; one that cannot be read is left out, and said.
    TerrainSets terrain;
    TerrainFileError error;
    const std::string terrain_file = terrain_file_name(map.tileset_name);
    switch (needs_image ? read_terrain_file(terrain_file, terrain, error) : TerrainFileRead::missing) {
        case TerrainFileRead::read: info.terrain_sets = terrain.sets; break;
        case TerrainFileRead::missing: break;
        case TerrainFileRead::too_large:
            std::cerr << "tarvilo: warning: " << terrain_file
                      << " is too large to read; its terrain sets are not exported\n";
            break;
        case TerrainFileRead::malformed:
            std::cerr << "tarvilo: warning: " << terrain_file << ":" << error.line << ": " << error.what
                      << "; its terrain sets are not exported\n";
            break;
    }
    if (needs_image && lower_extension_is(map.tileset_name, ".pcx")) {
        info.image = (fs::path(out_dir) / (info.name + ".png")).lexically_normal().string();
        save_png(info.image, image);  // the mask colour is transparent already
        std::cerr << "tarvilo: the tile-set is PCX, which other tools cannot read: wrote " << info.image << "\n";
    }
    return info;
}

std::string page_suffix(int page, const char* ext) {
    char text[32];
    std::snprintf(text, sizeof text, "-page-%02d.%s", page, ext);
    return text;
}

}  // namespace

int run_export(const ExportOptions& options) {
    MapSetReader reader;
    const std::unique_ptr<MapDocument> opened = open_map_set_here(reader);
    const MapDocument& map = *opened;
    struct Closer {
        MapSetReader& reader;
        ~Closer() { close_map_set(reader); }
    } closer{reader};
    const MapSize& s = map.size;
    if (s.pages < 1) fail("the map set has no pages in use");
    if (options.page && *options.page > s.pages)
        fail("page " + std::to_string(*options.page) + " is not in use: the map set has " + std::to_string(s.pages) +
             " pages");
    bool csv = options.format == "csv";
    std::string default_prefix = names_tileset(map.tileset_name) ? stem_of(map.tileset_name) : "map";
    default_prefix = fs::absolute(default_prefix).string();
    bool single_file = options.page && !csv;
    std::string target = options.output.empty() ? default_prefix : options.output;
    fs::path out_dir = fs::path(single_file && !options.output.empty() ? target : target + "x").parent_path();
    if (!out_dir.empty() && !fs::is_directory(out_dir))
        fail("the directory " + in_quotes(out_dir.string()) + " does not exist");

    // What a killed export left where this one writes goes first.
    remove_dead_temporaries(out_dir.string(), partial_tag);
    Exporter exporter{map, prepare_tileset(map, out_dir.string(), !csv)};
    int first = options.page.value_or(1), last = options.page.value_or(s.pages);
    open_layer_files(reader);
    for (int page = 1; page <= last; ++page) {
        exporter.read_page(reader);  // pages before the one asked for are read past
        if (page < first) continue;
        if (csv) {
            exporter.write_csv(page, target);
            continue;
        }
        std::string file =
            single_file && !options.output.empty() ? target : target + page_suffix(page, options.format.c_str());
        if (options.format == "tmx")
            exporter.write_tmx(page, file);
        else
            exporter.write_tmj(page, file);
    }
    exporter.put_in_place();
    if (exporter.dropped > 0)
        std::cerr << "tarvilo: warning: " << exporter.dropped << " cells hold numbers beyond the tile-set's "
                  << exporter.tileset.count << " tiles and were exported empty\n";
    return 0;
}
