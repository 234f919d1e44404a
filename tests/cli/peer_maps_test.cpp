// The peer editor's own example maps (Debian package tiled) imported as a new
// user would: each one either imports, with exactly the notes that name what
// the editor does not keep, or is refused with a message that says why. An
// imported page must show what the peer shows: the map, with the losses the
// notes name taken out of a copy of it, drawn by `tmxrasterizer`, equals
// `tarvilo render` of the page in every pixel.
#include "cli_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <sstream>

using namespace cli_test;

namespace {

const fs::path examples = "/usr/share/doc/tiled/examples";

struct PeerMap {
    std::string file;                // under the examples, .gz ones gunzipped
    std::string args;                // more arguments of the import
    int status;                      // 0: it imports
    std::vector<std::string> notes;  // imported: each "note:" line, in order, holds the one of its place;
                                     // refused: the message
    // How the example is changed first, and imported: "stale": its .tsx files
    // declare half the columns and rows their images hold, as after the image
    // grew; "infinite": made infinite and written again by the peer's own
    // converter, in chunks, then moved 16 cells left; "json" (alone or after
    // these): imported from the peer's own TMJ conversion of the map.
    std::string via = "";
    int origin_col = 0, origin_row = 0;  // the map's cell at the top left of the peer's picture
};

void PrintTo(const PeerMap& c, std::ostream* os) { *os << c.file << " " << c.args << " " << c.via; }

bool has(const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; }

// Straight RGBA at most 2 apart per channel; two fully transparent pixels are
// equal whatever their colour. Returns the first fault, or "".
std::string compare_rgba(const Picture& ours, const Picture& theirs) {
    if (ours.width != theirs.width || ours.height != theirs.height)
        return "sizes " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + " and " +
               std::to_string(theirs.width) + "x" + std::to_string(theirs.height);
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
        const std::uint32_t a = ours.pixels[i], b = theirs.pixels[i];
        if (alpha_of(a) == 0 && alpha_of(b) == 0) continue;
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > 2) {
                std::ostringstream out;
                out << "pixel (" << i % ours.width << ", " << i / ours.width << "): ours " << std::hex << a
                    << ", the peer's " << b;
                return out.str();
            }
    }
    return "";
}

// A tile-set as the editor shows it: no tile offset, magenta transparent.
void clean_tileset(pugi::xml_node tileset) {
    tileset.remove_child("tileoffset");
    for (pugi::xpath_node found : tileset.select_nodes(".//image")) {
        pugi::xml_node image = found.node();
        image.remove_attribute("trans");
        image.append_attribute("trans") = "ff00ff";
    }
}

// The layers as the editor keeps them: only tile layers, opaque, untinted, in
// place; with --layers, only the layers named and shown.
void clean_layers(pugi::xml_node parent, const std::vector<std::string>& chosen) {
    for (pugi::xml_node node = parent.first_child(); node;) {
        pugi::xml_node next = node.next_sibling();
        const std::string kind = node.name();
        if (kind == "objectgroup" || kind == "imagelayer") {
            parent.remove_child(node);
        } else if (kind == "layer" || kind == "group") {
            for (const char* a : {"opacity", "tintcolor", "offsetx", "offsety", "parallaxx", "parallaxy"})
                node.remove_attribute(a);
            if (!chosen.empty()) {
                const bool named = kind == "group" || std::find(chosen.begin(), chosen.end(),
                                                                node.attribute("name").as_string()) != chosen.end();
                node.remove_attribute("visible");
                node.append_attribute("visible") = named ? 1 : 0;
            }
            if (kind == "group") clean_layers(node, chosen);
        }
        node = next;
    }
}

// The copy of `map` (beside it, so that its paths hold) that the peer draws for the comparison.
fs::path peer_view(const fs::path& map, const std::vector<std::string>& chosen) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(map.c_str())) << map;
    pugi::xml_node root = doc.child("map");
    for (pugi::xml_node tileset : root.children("tileset")) {
        if (tileset.attribute("source")) {
            const fs::path tsx = map.parent_path() / tileset.attribute("source").as_string();
            pugi::xml_document external;
            EXPECT_TRUE(external.load_file(tsx.c_str())) << tsx;
            clean_tileset(external.child("tileset"));
            external.save_file(tsx.c_str());
        } else {
            clean_tileset(tileset);
        }
    }
    clean_layers(root, chosen);
    const fs::path copy = map.parent_path() / ("peer-view-" + map.filename().string());
    doc.save_file(copy.c_str());
    return copy;
}

// The .tsx files `map` names, each declaring half the columns and rows its image holds.
void make_tilesets_stale(const fs::path& map) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(map.c_str())) << map;
    for (pugi::xml_node tileset : doc.child("map").children("tileset")) {
        if (!tileset.attribute("source")) continue;
        const fs::path tsx = map.parent_path() / tileset.attribute("source").as_string();
        pugi::xml_document external;
        ASSERT_TRUE(external.load_file(tsx.c_str())) << tsx;
        pugi::xml_node ts = external.child("tileset");
        const int columns = ts.attribute("columns").as_int(), rows = ts.attribute("tilecount").as_int() / columns;
        const int margin = ts.attribute("margin").as_int(), spacing = ts.attribute("spacing").as_int();
        const int tw = ts.attribute("tilewidth").as_int(), th = ts.attribute("tileheight").as_int();
        ts.attribute("columns") = columns / 2;
        ts.attribute("tilecount") = columns / 2 * (rows / 2);
        ts.child("image").attribute("width") = 2 * margin + columns / 2 * (tw + spacing) - spacing;
        ts.child("image").attribute("height") = 2 * margin + rows / 2 * (th + spacing) - spacing;
        external.save_file(tsx.c_str());
    }
}

// `map` made infinite and written by the peer in chunks, which are then moved
// 16 cells left; the new map's path.
fs::path make_infinite(const fs::path& dir, const fs::path& map) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file((dir / map).c_str())) << map;
    doc.child("map").attribute("infinite") = 1;
    const fs::path finite = map.parent_path() / ("infinite-" + map.filename().string());
    const fs::path chunked = map.parent_path() / ("chunked-" + map.filename().string());
    doc.save_file((dir / finite).c_str());
    Result peer = run_shell(dir, "tiled --export-map tmx " + finite.string() + " " + chunked.string());
    EXPECT_EQ(peer.status, 0) << peer.err;
    pugi::xml_document written;
    EXPECT_TRUE(written.load_file((dir / chunked).c_str())) << chunked;
    int chunks = 0;
    for (pugi::xpath_node found : written.select_nodes("//chunk")) {
        pugi::xml_attribute x = found.node().attribute("x");
        x = x.as_int() - 16;
        ++chunks;
    }
    EXPECT_GT(chunks, 0) << "the peer wrote no chunks";
    written.save_file((dir / chunked).c_str());
    return chunked;
}

// --region COL,ROW,WIDTH,HEIGHT of the arguments, if they give one.
std::vector<int> region_of(const std::string& args) {
    std::vector<int> region;
    const std::size_t at = args.find("--region ");
    if (at == std::string::npos) return region;
    std::istringstream in(args.substr(at + 9));
    for (std::string part; region.size() < 4 && std::getline(in, part, ',');) region.push_back(std::stoi(part));
    return region;
}

Picture crop(const Picture& p, int x0, int y0, int w, int h) {
    Picture out;
    out.width = w;
    out.height = h;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            out.pixels.push_back(x >= 0 && y >= 0 && x < p.width && y < p.height
                                     ? p.pixels[static_cast<std::size_t>(y) * p.width + x]
                                     : 0);
    return out;
}

std::vector<std::string> note_lines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.find("note:") != std::string::npos) lines.push_back(line);
    return lines;
}

class PeerExamples : public testing::TestWithParam<PeerMap> {};

TEST_P(PeerExamples, ImportWithTheirNotesAndDrawAsThePeerDraws) {
    const PeerMap& c = GetParam();
    ASSERT_TRUE(have_program("tmxrasterizer") && have_program("tiled") && fs::exists(examples))
        << "the peer's tools and examples (Debian package tiled) are needed";
    TempDir dir;
    fs::copy(examples, dir / "ex", fs::copy_options::recursive);
    ASSERT_EQ(run_shell(dir.path(), "find ex -name '*.gz' -exec gunzip {} +").status, 0);
    fs::create_directory(dir / "set");
    fs::path source = "ex/" + c.file;  // the map the peer draws
    if (has(c.via, "stale")) make_tilesets_stale(dir / source);
    if (has(c.via, "infinite")) source = make_infinite(dir.path(), source);
    std::string imported = source.string();
    if (has(c.via, "json")) {
        imported = (source.parent_path() / source.stem()).string() + ".tmj";
        Result peer = run_shell(dir.path(), "tiled --export-map json " + source.string() + " " + imported);
        ASSERT_EQ(peer.status, 0) << peer.err;
    }
    Result r = run_tarvilo(dir / "set", "import ../" + imported + " " + c.args);
    ASSERT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
        ASSERT_EQ(c.notes.size(), 1u);
        EXPECT_NE(r.err.find(c.notes[0]), std::string::npos) << "wanted: " << c.notes[0] << "\ngot: " << r.err;
        EXPECT_FALSE(fs::exists(dir / "set/map1.txt"));
        return;
    }
    const std::vector<std::string> got = note_lines(r.err);
    ASSERT_EQ(got.size(), c.notes.size()) << r.err;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NE(got[i].find(c.notes[i]), std::string::npos) << got[i];

    std::vector<std::string> chosen;
    if (c.args.rfind("--layers ", 0) == 0) {
        std::istringstream names(c.args.substr(9));
        for (std::string name; std::getline(names, name, ',');) chosen.push_back(name);
    }
    const fs::path copy = peer_view(dir / source, chosen);
    Result theirs = run_shell(dir.path(), "tmxrasterizer '" + copy.string() + "' theirs.png");
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    Result ours = run_tarvilo(dir / "set", "render --page 1 -o ../ours.png");
    ASSERT_EQ(ours.status, 0) << ours.err;
    Picture peer = read_png(dir / "theirs.png");
    // A region is the part of the peer's whole picture that it covers.
    if (const std::vector<int> region = region_of(c.args); region.size() == 4) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((dir / source).c_str()));
        const int tw = doc.child("map").attribute("tilewidth").as_int();
        const int th = doc.child("map").attribute("tileheight").as_int();
        peer = crop(peer, (region[0] - c.origin_col) * tw, (region[1] - c.origin_row) * th, region[2] * tw,
                    region[3] * th);
    }
    EXPECT_EQ(compare_rgba(read_png(dir / "ours.png"), peer), "");
}

const std::string hidden_left = " hidden layers or groups (left out";
const std::string not_orthogonal = "which cannot be brought in: the editor draws orthogonal grids only";

INSTANTIATE_TEST_SUITE_P(
    Examples, PeerExamples,
    testing::Values(
        PeerMap{"desert.tmx", "", 0, {}},  // margin and spacing: re-cut
        PeerMap{"desert.tmx", "", 0, {}, "json"},
        PeerMap{"sewers.tmx", "", 0, {"not kept: the opacity of 1 layer or group (drawn opaque)"}},
        PeerMap{"rpg/island.tmx", "", 0, {"not kept: the animation of 1 tile (its first frame kept); 1 object layer"}},
        PeerMap{"rpg/island.tmx", "", 0, {"not kept: the animation of 1 tile"}, "json"},
        PeerMap{"orthogonal-outside.tmx", "", 0, {"not kept: 1 object layer"}},  // flipped tiles
        PeerMap{"sewer_automap/sewers.tmx", "", 0, {}},
        PeerMap{"sewer_automap/rule_001.tmx", "", 0, {}},  // two tile-sets
        PeerMap{"sewer_automap/rule_002.tmx", "", 0, {"not kept: 1 hidden layer or group (left out"}},
        PeerMap{"sewer_automap/rule_003.tmx",
                "--layers Regions,Input_set,Output_Over",
                0,
                {"not kept: 1 visible tile layer left out by --layers: \"Output_Ground\" (5 tiles)"}},
        PeerMap{"sewer_automap/rule_004.tmx",
                "--layers Input_set,Output_Ground",
                0,
                {"not kept: 2 visible tile layers left out by --layers: \"Regions\" (16 tiles), \"Output_Over\" (2 "
                 "tiles)"}},
        PeerMap{
            "rpg/island.tmx",
            "--layers Ground,Over",
            0,
            {"not kept: 1 visible tile layer left out by --layers: \"Fringe\" (81 tiles); the animation of 1 tile"}},
        PeerMap{"orthogonal-outside.tmx",
                "--layers Fringe",
                0,
                {"not kept: 1 visible tile layer left out by --layers: \"Ground\" (1395 tiles); 1 object layer"}},
        // The image grew after its tile-set was saved: it is cut as it is.
        PeerMap{"desert.tmx",
                "",
                0,
                {"tileset \"Desert\" declares 12 tiles, its image holds 48: the tiles are cut from the image as it "
                 "is, 8 to a row (not 4)"},
                "stale"},
        PeerMap{
            "rpg/island.tmx", "", 0, {"declares 234 tiles, its image holds 936", "the animation of 1 tile"}, "stale"},
        PeerMap{"desert.tmx", "", 0, {"an infinite map: the map's cell (-16, 0) is the editor's (0, 0)"}, "infinite"},
        PeerMap{
            "desert.tmx", "", 0, {"an infinite map: the map's cell (-16, 0) is the editor's (0, 0)"}, "infinite json"},
        PeerMap{"rpg/island.tmx",
                "",
                0,
                {"an infinite map: the map's cell (-16, 0)", "the animation of 1 tile"},
                "infinite"},
        PeerMap{"desert.tmx",
                "--region 8,4,20,12",
                0,
                {"the region 8,4,20,12: the map's cell (8, 4) is the editor's (0, 0)"}},
        PeerMap{"desert.tmx", "--region 8,4,20,12", 0, {"the region 8,4,20,12: the map's cell (8, 4)"}, "json"},
        PeerMap{"desert.tmx",
                "--region -10,30,30,18",
                0,
                {"the region -10,30,30,18: the map's cell (-10, 30) is the editor's (0, 0)"},
                "infinite",
                -16,
                0},
        // Layer 2 holds only the first tile of the sheet: a blank first row keeps it from being tile 0.
        PeerMap{"sewer_automap/rule_005.tmx", "", 0, {"2" + hidden_left}},
        PeerMap{
            "sewer_automap/rule_006.tmx", "", 0, {"the opacity of 1 layer or group (drawn opaque); 3" + hidden_left}},
        PeerMap{"sewer_automap/rule_006.tmx",
                "--layers Regions,Output_Over2",
                0,
                {"1 hidden layer named by --layers (shown)"}},
        PeerMap{"sewer_automap/rule_007.tmx", "", 0, {"2" + hidden_left}},
        PeerMap{"sewer_automap/rule_008.tmx", "", 0, {"not kept: 1 object layer"}},
        PeerMap{"sewer_automap/rule_009.tmx", "", 0, {"not kept: 1 object layer"}},
        PeerMap{"sewer_automap/rule_003.tmx",
                "",
                1,
                {"the map shows 4 tile layers (\"Regions\", \"Input_set\", \"Output_Ground\", \"Output_Over\"); "
                 "the editor has three: pick one to three of them with --layers"}},
        PeerMap{"sewer_automap/rule_007.tmx",
                "--layers InputNot_set",
                1,
                {"the name \"InputNot_set\" matches 2 tile layers"}},
        PeerMap{"perspective_walls.tmx",
                "",
                1,
                {"tiles of another size than the map's 31 x 31 in tileset \"perspective_walls\" (64 x 64)"}},
        PeerMap{"isometric_grass_and_water.tmx", "", 1, {"the map is isometric, " + not_orthogonal}},
        PeerMap{"isometric_staggered_grass_and_water.tmx", "", 1, {"the map is staggered, " + not_orthogonal}},
        PeerMap{"hexagonal-mini.tmx", "", 1, {"the map is hexagonal, " + not_orthogonal}},
        PeerMap{"test_hexagonal_tile_60x60x30.tmx", "", 1, {"the map is hexagonal, " + not_orthogonal}},
        PeerMap{"sticker-knight/map/sandbox.tmx", "", 1, {"no tile layer, so nothing the editor can hold: 9 object"}},
        PeerMap{"sticker-knight/map/sandbox2.tmx", "", 1, {"no tile layer, so nothing the editor can hold: 8 object"}},
        // An older JSON map, without "type": read as a map.
        PeerMap{"sticker-knight/ui/title.json", "", 1, {"no tile layer, so nothing the editor can hold: 5 object"}}),
    [](const auto& param_info) {
        std::string name = param_info.param.file + "_" + param_info.param.args + "_" + param_info.param.via;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        while (name.back() == '_') name.pop_back();
        return name + "_" + std::to_string(param_info.index);
    });

}  // namespace
