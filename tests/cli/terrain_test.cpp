// Terrain sets through the command line: the peer's desert.tmx imported with
// its Wang set and kept through our export and the peer's own converter; a
// sheet that import composes and flips, its flipped tiles carrying flipped
// terrains; autotile of a painted map, of a CSV, and of a painting replayed
// in another order; and the refusals.
#include "cli_support.h"

#include "cli/tiled_terrain.h"
#include "model/terrain_set.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <map>

using namespace cli_test;

namespace {

const fs::path examples = "/usr/share/doc/tiled/examples";

// The first Wang set of a TMX or TSX file: tile id -> wangid text, with its colours' names.
struct WangSet {
    std::string name, type;
    std::vector<std::string> colours;
    std::map<int, std::string> tiles;
    std::map<int, double> probability;  // the tile-set's own <tile probability>
};

WangSet wang_set_of(const fs::path& file) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str())) << file;
    pugi::xml_node tileset = doc.child("map") ? doc.child("map").child("tileset") : doc.child("tileset");
    WangSet w;
    pugi::xml_node set = tileset.child("wangsets").child("wangset");
    w.name = set.attribute("name").as_string();
    w.type = set.attribute("type").as_string();
    for (pugi::xml_node c : set.children("wangcolor")) w.colours.push_back(c.attribute("name").as_string());
    for (pugi::xml_node t : set.children("wangtile"))
        w.tiles[t.attribute("tileid").as_int()] = t.attribute("wangid").as_string();
    for (pugi::xml_node t : tileset.children("tile"))
        if (t.attribute("probability"))
            w.probability[t.attribute("id").as_int()] = t.attribute("probability").as_double();
    return w;
}

TerrainSets terrain_file(const fs::path& file) {
    TerrainSets sets;
    TerrainFileError error;
    EXPECT_TRUE(parse_terrain_sets(file_text(file), sets, error)) << file << ":" << error.line << ": " << error.what;
    return sets;
}

std::string places(const TerrainId& t) {
    std::string out;
    for (int p = 0; p < 8; ++p) out.append(p ? "," : "").append(std::to_string(t[static_cast<std::size_t>(p)]));
    return out;
}

// Our set as the peer's files write it.
WangSet as_wang_set(const TerrainSet& set) {
    WangSet w;
    w.name = set.name;
    w.type = terrain_kind_name(set.kind);
    for (const Terrain& t : set.terrains) w.colours.push_back(t.name);
    for (const TerrainTile& t : set.tiles) {
        w.tiles[t.tile] = places(t.terrains);
        if (t.probability != 1.0) w.probability[t.tile] = t.probability;
    }
    return w;
}

void expect_same(const WangSet& a, const WangSet& b, const std::string& what) {
    EXPECT_EQ(a.name, b.name) << what;
    EXPECT_EQ(a.type, b.type) << what;
    EXPECT_EQ(a.colours, b.colours) << what;
    EXPECT_EQ(a.tiles, b.tiles) << what;
    EXPECT_EQ(a.probability, b.probability) << what;
}

// Exports the map set in `dir` as `format`, has the peer convert page 1 to TMX, and gives the peer's Wang set.
WangSet through_the_peer(const fs::path& dir, const std::string& format) {
    EXPECT_EQ(run_tarvilo(dir, "export " + format + " -o out").status, 0);
    Result peer = run_shell(dir, "tiled --export-map out-page-01." + format + " peer-" + format + ".tmx");
    EXPECT_EQ(peer.status, 0) << peer.err;
    return wang_set_of(dir / ("peer-" + format + ".tmx"));
}

TEST(CliTerrain, DesertKeepsItsFourTerrainsThroughImportExportAndThePeer) {
    ASSERT_TRUE(have_program("tiled")) << "the peer editor (Debian package tiled) is not installed";
    TempDir dir;
    Result r = run_tarvilo(dir.path(), "import " + (examples / "desert.tmx").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wrote the terrain sets desert-tiles.png.terrain (1 set)"), std::string::npos) << r.err;
    const TerrainSets sets = terrain_file(dir / "desert-tiles.png.terrain");
    ASSERT_EQ(sets.sets.size(), 1u);
    const TerrainSet& desert = sets.sets[0];
    EXPECT_EQ(desert.terrains.size(), 4u);
    // The sheet is re-cut edge to edge in the tile-set's own eight columns: the numbers stay the set's.
    const WangSet original = wang_set_of(examples / "desert.tsx");
    expect_same(as_wang_set(desert), original, "the terrain file against desert.tsx");
    EXPECT_EQ(desert.terrains[1].tile, 9);
    EXPECT_EQ(desert.tile, 5);
    EXPECT_EQ(run_tarvilo(dir.path(), "terrain check").status, 0);

    for (const char* format : {"tmx", "tmj"}) {
        const WangSet peer = through_the_peer(dir.path(), format);
        expect_same(peer, original, std::string("the peer's conversion of our ") + format);
        // And back: the peer's file imports (its sheet taken as it is) to the same terrain file.
        fs::create_directories(dir / "back");
        fs::remove(dir / "back/desert-tiles.png.terrain");
        r = run_tarvilo(dir / "back", "import --force ../peer-" + std::string(format) + ".tmx");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(file_text(dir / "back/desert-tiles.png.terrain"), file_text(dir / "desert-tiles.png.terrain"))
            << format;
    }
}

// The same Wang set from every form the peer writes: the map as TMX or TMJ,
// its tile-set as TSX or TSJ (both made by the peer's own converter).
TEST(CliTerrain, EveryMapAndTileSetFormatBringsTheWangSet) {
    ASSERT_TRUE(have_program("tiled")) << "the peer editor (Debian package tiled) is not installed";
    TempDir dir;
    for (const char* file : {"desert.tmx", "desert.tsx", "tmw_desert_spacing.png"})
        fs::copy_file(examples / file, dir / file);
    ASSERT_EQ(run_shell(dir.path(), "tiled --export-tileset json desert.tsx desert.tsj").status, 0);
    ASSERT_EQ(run_shell(dir.path(), "tiled --export-map json desert.tmx desert.tmj").status, 0);
    auto with_tsj = [&](const std::string& from, const std::string& to, const std::string& source) {
        std::string text = file_text(dir / from);
        const std::size_t at = text.find(source);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, source.size(), "desert.tsj");
        std::ofstream(dir / to) << text;
    };
    with_tsj("desert.tmx", "tsj.tmx", "desert.tsx");
    with_tsj("desert.tmj", "tsj.tmj", "desert.tsx");
    std::string first;
    for (const char* map : {"desert.tmx", "desert.tmj", "tsj.tmx", "tsj.tmj"}) {
        const fs::path set = dir / (std::string("set-") + map);
        fs::create_directories(set);
        Result r = run_tarvilo(set, std::string("import ../") + map);
        ASSERT_EQ(r.status, 0) << map << ": " << r.err;
        const std::string stem = fs::path(map).stem().string();
        const std::string terrain = file_text(set / (stem + "-tiles.png.terrain"));
        EXPECT_NE(terrain.find("set \"Desert\" terrain 4 name \"Dirt\" colour #ff7700 tile 14\n"), std::string::npos)
            << map << ":\n"
            << terrain;
        EXPECT_NE(terrain.find("set \"Desert\" tile 45 terrains 0,1,0,1,0,1,0,1 probability 0\n"), std::string::npos)
            << map;
        if (first.empty()) first = terrain;
        EXPECT_EQ(terrain, first) << map;
    }
}

// Two tile-sets compose one sheet; the first carries a corner set of three
// terrains, and the map draws its tile 1 plain and flipped three ways.
TEST(CliTerrain, ComposedAndFlippedTilesCarryTheirTerrains) {
    ASSERT_TRUE(have_program("tiled")) << "the peer editor (Debian package tiled) is not installed";
    TempDir dir;
    copy_sample("tiles32.bmp", dir.path());
    fs::copy_file(dir / "tiles32.bmp", dir / "copy.bmp");
    const std::uint32_t h = 0x80000000u, v = 0x40000000u, d = 0x20000000u;
    // Tile 1: top-right corner terrain 2, bottom-right 3, the others 1.
    std::ofstream(dir / "in.tmx")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"4\" height=\"2\" "
           "tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n"
           " <tileset firstgid=\"1\" name=\"first\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"32\" "
           "columns=\"8\">\n"
           "  <image source=\"tiles32.bmp\" width=\"256\" height=\"128\"/>\n"
           "  <tile id=\"1\" probability=\"0.5\"/>\n"
           "  <wangsets><wangset name=\"ground\" type=\"corner\" tile=\"0\">\n"
           "   <wangcolor name=\"grass\" color=\"#00ff00\" tile=\"0\" probability=\"1\"/>\n"
           "   <wangcolor name=\"sand\" color=\"#ffff00\" tile=\"-1\" probability=\"1\"/>\n"
           "   <wangcolor name=\"water\" color=\"#0000ff\" tile=\"-1\" probability=\"1\"/>\n"
           "   <wangtile tileid=\"0\" wangid=\"0,1,0,1,0,1,0,1\"/>\n"
           "   <wangtile tileid=\"1\" wangid=\"0,2,0,3,0,1,0,1\"/>\n"
           "  </wangset></wangsets>\n"
           " </tileset>\n"
           " <tileset firstgid=\"33\" name=\"again\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"32\" "
           "columns=\"8\">\n"
           "  <image source=\"copy.bmp\" width=\"256\" height=\"128\"/>\n"
           "  <wangsets><wangset name=\"ground\" type=\"edge\" tile=\"-1\">\n"
           "   <wangcolor name=\"road\" color=\"#808080\" tile=\"4\" probability=\"1\"/>\n"
           "   <wangtile tileid=\"4\" wangid=\"1,0,1,0,1,0,1,0\"/>\n"
           "  </wangset></wangsets>\n"
           " </tileset>\n"
           " <layer id=\"1\" name=\"a\" width=\"4\" height=\"2\"><data encoding=\"csv\">"
        << "2," << (h | 2) << "," << (v | 2) << "," << (d | h | 2) << ",1,37,0,1"
        << "</data></layer>\n</map>\n";
    Result r = run_tarvilo(dir.path(), "import in.tmx");
    ASSERT_EQ(r.status, 0) << r.err;
    MapSize size;
    std::string tileset;
    const Cells cells = read_cells(dir.path(), size, tileset);
    ASSERT_EQ(tileset, "in-tiles.png");
    const TerrainSets sets = terrain_file(dir / "in-tiles.png.terrain");
    ASSERT_EQ(sets.sets.size(), 2u);
    const TerrainSet* ground = sets.find("ground");
    const TerrainSet* road = sets.find("ground (again)");
    ASSERT_TRUE(ground && road);
    // What each cell's tile must claim: the tile's corners moved as its picture moves.
    const struct {
        int col;
        const char* terrains;
        const char* shows;
    } expected[] = {
        {0, "0,2,0,3,0,1,0,1", "plain"},
        {1, "0,1,0,1,0,3,0,2", "mirrored left to right: top-right goes to top-left"},
        {2, "0,3,0,2,0,1,0,1", "mirrored top to bottom: top-right and bottom-right change places"},
        {3, "0,1,0,2,0,3,0,1", "turned a quarter clockwise: top-right goes to bottom-right"},
    };
    for (const auto& e : expected) {
        const TerrainTile* tile = ground->find(cells[0][0][0][e.col]);
        ASSERT_TRUE(tile) << e.shows;
        EXPECT_EQ(places(tile->terrains), e.terrains) << e.shows;
        EXPECT_EQ(tile->probability, 0.5) << e.shows;
    }
    // The second set's tile 4 lies in its own rows of the sheet, where the cell's tile is.
    ASSERT_NE(road->find(cells[0][0][1][1]), nullptr);
    EXPECT_EQ(road->terrains[0].tile, cells[0][0][1][1]);
    EXPECT_EQ(ground->find(cells[0][0][1][0])->tile, 0);

    // The peer keeps every Wang tile of both sets, the flipped ones too.
    ASSERT_EQ(run_tarvilo(dir.path(), "export tmx -o out").status, 0);
    ASSERT_EQ(run_shell(dir.path(), "tiled --export-map out-page-01.tmx peer.tmx").status, 0);
    pugi::xml_document peer;
    ASSERT_TRUE(peer.load_file((dir / "peer.tmx").c_str()));
    std::vector<WangSet> theirs;
    for (pugi::xml_node set : peer.child("map").child("tileset").child("wangsets").children("wangset")) {
        WangSet w;
        w.name = set.attribute("name").as_string();
        for (pugi::xml_node t : set.children("wangtile"))
            w.tiles[t.attribute("tileid").as_int()] = t.attribute("wangid").as_string();
        theirs.push_back(w);
    }
    ASSERT_EQ(theirs.size(), 2u);
    EXPECT_EQ(theirs[0].tiles, as_wang_set(*ground).tiles);
    EXPECT_EQ(theirs[1].tiles, as_wang_set(*road).tiles);
    EXPECT_EQ(theirs[0].tiles.size(), 5u) << "tiles 0 and 1, and the three flipped uses of 1";

    // The same map without Wang sets, imported again: the new sheet's terrain file holds none.
    std::string plain = file_text(dir / "in.tmx");
    for (std::size_t at; (at = plain.find("<wangsets>")) != std::string::npos;)
        plain.erase(at, plain.find("</wangsets>", at) + 11 - at);
    std::ofstream(dir / "in.tmx", std::ios::trunc) << plain;
    r = run_tarvilo(dir.path(), "import --force in.tmx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(terrain_file(dir / "in-tiles.png.terrain").sets.empty());
}

// A Wang set of the older form (corner and edge colours) is named in the map's note, and no terrain file is written.
TEST(CliTerrain, AnOlderWangSetIsNamedInTheNote) {
    TempDir dir;
    copy_sample("tiles32.bmp", dir.path());
    std::ofstream(dir / "old.tmx")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.2\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" height=\"1\" "
           "tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n"
           " <tileset firstgid=\"1\" name=\"old\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"32\" columns=\"8\">\n"
           "  <image source=\"tiles32.bmp\" width=\"256\" height=\"128\"/>\n"
           "  <wangsets><wangset name=\"walls\" tile=\"-1\">\n"
           "   <wangcornercolor name=\"\" color=\"#ff0000\" tile=\"-1\" probability=\"1\"/>\n"
           "   <wangtile tileid=\"0\" wangid=\"0x10101010\"/>\n"
           "  </wangset></wangsets>\n"
           " </tileset>\n"
           " <layer id=\"1\" name=\"a\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2</data></layer>\n</map>\n";
    Result r = run_tarvilo(dir.path(), "import old.tmx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("not kept: 1 Wang set of tileset \"old\" in a form the editor does not read"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "tiles32.bmp.terrain"));
}

// A map set on the desert sheet, every cell full desert (tile 29) but those `paint` gives.
void desert_map(const fs::path& dir, const std::map<std::pair<int, int>, int>& paint) {
    write_map_set(dir, "desert-tiles.png", {32, 32, 20, 15, 1}, [&](int layer, int, int row, int col) {
        if (layer != 1) return -1;
        auto it = paint.find({row, col});
        return it == paint.end() ? 29 : it->second;
    });
}

std::map<std::pair<int, int>, int> block(int row, int col, int rows, int cols, int tile) {
    std::map<std::pair<int, int>, int> cells;
    for (int r = row; r < row + rows; ++r)
        for (int c = col; c < col + cols; ++c) cells[{r, c}] = tile;
    return cells;
}

// The desert sheet and its terrain file, imported once into `dir`.
void desert_sheet(const fs::path& dir) {
    Result r = run_tarvilo(dir, "import " + (examples / "desert.tmx").string());
    ASSERT_EQ(r.status, 0) << r.err;
}

TEST(CliAutotile, APaintedBlockGetsItsEdgesAndEveryNeighbourAgrees) {
    TempDir dir;
    desert_sheet(dir.path());
    desert_map(dir.path(), block(5, 5, 4, 4, 9));  // 4 x 4 cells of full brick
    Result r = run_tarvilo(dir.path(), "terrain check");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("note: map1.txt: page 1, set \"Desert\": "), std::string::npos) << r.out;
    r = run_tarvilo(dir.path(), "check");
    EXPECT_EQ(r.status, 0) << "terrain notes leave the status alone: " << r.out;
    EXPECT_NE(r.out.find("note: map1.txt: page 1, set \"Desert\""), std::string::npos) << r.out;

    r = run_tarvilo(dir.path(), "autotile");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run_tarvilo(dir.path(), "terrain check").status, 0);
    r = run_tarvilo(dir.path(), "check");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("note:"), std::string::npos) << r.out;
    MapSize size;
    std::string tileset;
    const Cells cells = read_cells(dir.path(), size, tileset);
    // A corner the cells split two against two goes to the later terrain, brick; one against three to desert.
    const struct {
        int row, col, tile;
        const char* shows;
    } expected[] = {
        {6, 6, 9, "inside: brick all round"},
        {5, 5, 28, "the block's corner cell: desert only at its top-left corner (desert.tsx tile 28)"},
        {4, 6, 1, "above the block: brick below (desert.tsx tile 1)"},
        {4, 5, 0, "above its corner: brick at the bottom-right only (desert.tsx tile 0)"},
    };
    for (const auto& e : expected) EXPECT_EQ(cells[0][0][e.row][e.col], e.tile) << e.shows;
    // Again: nothing to change.
    r = run_tarvilo(dir.path(), "autotile");
    EXPECT_NE(r.err.find("autotile: 0 cells changed"), std::string::npos) << r.err;
}

TEST(CliAutotile, PaintingReplayedInAnotherOrderGivesTheSameMap) {
    TempDir dir;
    desert_sheet(dir.path());
    const auto a = block(2, 2, 3, 3, 9), b = block(2, 8, 3, 4, 14);  // brick, and dirt three columns apart
    // Each stroke painted into the map as autotile left it, then autotile again.
    auto paint_then_autotile = [&](const fs::path& where,
                                   const std::vector<std::map<std::pair<int, int>, int>>& strokes) {
        std::map<std::pair<int, int>, int> painted;
        for (const auto& stroke : strokes) {
            MapSize size;
            std::string tileset;
            const Cells now =
                fs::exists(where / "map1.txt") && !painted.empty() ? read_cells(where, size, tileset) : Cells{};
            write_map_set(where, "desert-tiles.png", {32, 32, 20, 15, 1}, [&](int layer, int, int row, int col) {
                if (layer != 1) return -1;
                if (auto it = stroke.find({row, col}); it != stroke.end()) return it->second;
                return now.empty() ? 29 : now[0][0][row][col];
            });
            painted.insert(stroke.begin(), stroke.end());
            ASSERT_EQ(run_tarvilo(where, "autotile").status, 0);
        }
    };
    fs::create_directories(dir / "second");
    fs::copy(dir / "desert-tiles.png", dir / "second/desert-tiles.png");
    fs::copy(dir / "desert-tiles.png.terrain", dir / "second/desert-tiles.png.terrain");
    paint_then_autotile(dir.path(), {a, b});
    paint_then_autotile(dir / "second", {b, a});
    EXPECT_EQ(file_text(dir / "map1.txt"), file_text(dir / "second/map1.txt"));
    EXPECT_EQ(run_tarvilo(dir.path(), "terrain check").status, 0);
}

TEST(CliAutotile, FromACsvOfTerrainNames) {
    TempDir dir;
    desert_sheet(dir.path());
    write_map_set(dir.path(), "desert-tiles.png", {32, 32, 6, 4, 1}, [](int layer, int, int row, int col) {
        if (layer != 1) return -1;
        return row == 3 && col == 5 ? -1 : 29;
    });
    // Brick in a 2 x 2 block; the last cell has no terrain and stays empty.
    std::ofstream(dir / "terrain.csv") << "Desert,Desert,Desert,Desert,Desert,Desert\n"
                                          "Desert,Brick,Brick,Desert,Desert,Desert\n"
                                          "Desert, Brick ,Brick,Desert,Desert,Desert\r\n"
                                          "Desert,Desert,Desert,Desert,Desert,\n";
    Result r = run_tarvilo(dir.path(), "autotile --from terrain.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    MapSize size;
    std::string tileset;
    const Cells cells = read_cells(dir.path(), size, tileset);
    // Where cells meet the later terrain wins: brick reaches into every cell around the block.
    const struct {
        int row, col, tile;
        const char* shows;
    } expected[] = {
        {1, 1, 9, "brick"},
        {2, 2, 9, "brick"},
        {0, 0, 0, "brick at the bottom-right corner"},
        {0, 1, 1, "brick at both bottom corners"},
        {0, 3, 2, "brick at the bottom-left corner"},
        {3, 5, -1, "no terrain given: left as it was"},
    };
    for (const auto& e : expected) EXPECT_EQ(cells[0][0][e.row][e.col], e.tile) << e.shows;
    EXPECT_EQ(run_tarvilo(dir.path(), "terrain check").status, 0);
}

TEST(CliAutotile, RefusalsChangeNothing) {
    TempDir dir;
    desert_sheet(dir.path());
    desert_map(dir.path(), block(5, 5, 2, 2, 9));
    std::ofstream(dir / "bad.csv") << "Desert,Sand\n";
    std::ofstream(dir / "wide.csv") << "Desert,Desert,Desert,Desert,Desert,Desert,Desert,Desert,Desert,Desert,Desert,"
                                       "Desert,Desert,Desert,Desert,Desert,Desert,Desert,Desert,Desert,Desert\n";
    const struct {
        std::string args, message;
        int status;
    } cases[] = {
        {"autotile --from bad.csv", "bad.csv:1: column 2: set \"Desert\" has no terrain \"Sand\"", 1},
        {"autotile --from wide.csv", "wide.csv:1: the map has only 20 columns", 1},
        {"autotile --from missing.csv", "cannot be opened", 1},
        {"autotile --set Grass", "holds no set named \"Grass\"; it holds \"Desert\"", 1},
        {"autotile --page 2", "page 2 is not in use", 1},
        {"terrain init Desert --layout corner16 --at 0", "holds a set named \"Desert\" already", 1},
        {"terrain init more --layout blob47 --at 8", "runs past the tile-set's 8 x 6", 1},
    };
    const std::string before = snapshot(dir.path());
    for (const auto& c : cases) {
        Result r = run_tarvilo(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(snapshot(dir.path()), before) << c.args;
    }
    // A terrain file that is not one: named with its line, by autotile and by check (as a note).
    std::ofstream(dir / "desert-tiles.png.terrain", std::ios::app) << "set \"Desert\" tile 3 terrains 1,2\n";
    Result r = run_tarvilo(dir.path(), "autotile");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("desert-tiles.png.terrain:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tile 3 needs eight terrains"), std::string::npos) << r.err;
    r = run_tarvilo(dir.path(), "check");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("note: desert-tiles.png.terrain:"), std::string::npos) << r.out;
}

// A sheet without terrain data: a corner16 set laid on it from the layout
// table, and a map of its tiles autotiled.
TEST(CliTerrain, InitLaysALayoutOnTheSheet) {
    TempDir dir;
    copy_sample("tiles20.png", dir.path());
    write_map_set(dir.path(), "tiles20.png", {20, 20, 6, 4, 1}, [](int layer, int, int, int col) {
        if (layer != 1) return -1;
        return col >= 2 && col < 4 ? 2 * 16 + 6 + 3 * 16 + 3
                                   : 2 * 16 + 6;  // the layout's all-first and all-second tiles
    });
    Result r = run_tarvilo(dir.path(), "terrain init ground --layout corner16 --at 38 --terrains grass,sand");
    ASSERT_EQ(r.status, 0) << r.err;
    const TerrainSets sets = terrain_file(dir / "tiles20.png.terrain");
    ASSERT_EQ(sets.sets.size(), 1u);
    EXPECT_EQ(sets.sets[0].terrains[1].name, "sand");
    EXPECT_EQ(sets.sets[0].tiles.size(), 16u);
    EXPECT_EQ(places(sets.sets[0].find(38 + 1)->terrains), "0,1,0,1,0,1,0,2") << "its top-left corner is sand";
    r = run_tarvilo(dir.path(), "terrain list");
    EXPECT_NE(r.out.find("set \"ground\": corner, 2 terrains, 16 tiles"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("every combination of its terrains has a tile"), std::string::npos) << r.out;
    ASSERT_EQ(run_tarvilo(dir.path(), "autotile").status, 0);
    EXPECT_EQ(run_tarvilo(dir.path(), "terrain check").status, 0);
    MapSize size;
    std::string tileset;
    const Cells cells = read_cells(dir.path(), size, tileset);
    // Sand wins the split corners: column 1 takes sand at its right corners (layout column 2, row 2).
    EXPECT_EQ(cells[0][0][1][1], 38 + 2 * 16 + 2);
}

TEST(CliTerrain, InitGitMarksTerrainFilesAsText) {
    TempDir dir;
    ASSERT_EQ(run_tarvilo(dir.path(), "init --git .").status, 0);
    EXPECT_NE(file_text(dir / ".gitattributes").find("*.terrain text diff merge\n"), std::string::npos);
}

}  // namespace

namespace {

// Wang sets from a hostile file: numbers out of every range are dropped or
// made safe, and what comes through writes a terrain file that reads back.
TEST(CliTerrain, WangSetsOutOfRangeComeInSafely) {
    const nlohmann::json tileset = nlohmann::json::parse(R"({
        "tiles": [{"id": 1, "probability": -5}, {"id": 2, "probability": 1e300}],
        "wangsets": [{"name": "odd\nname", "type": "mixed", "tile": 1e300,
                      "colors": [{"name": "", "color": "#ff112233", "probability": -1, "tile": -7}],
                      "wangtiles": [{"tileid": 1, "wangid": [1, 1, 1, 1, 1, 1, 1, 1]},
                                    {"tileid": 2, "wangid": [1, 1, 1, 1, 1, 1, 1, 1]},
                                    {"tileid": 3, "wangid": [1, 1, 1, 1, 1, 1, 1, 1, 1]},
                                    {"tileid": 4, "wangid": [1, 1, 1, 1, 1, 1, 1, 2]},
                                    {"tileid": 5e9, "wangid": [1, 1, 1, 1, 1, 1, 1, 1]}]},
                     {"name": "no colours", "type": "corner", "colors": [], "wangtiles": []}]})");
    TerrainSets sets;
    int skipped = 0;
    sets.sets = read_json_terrain_sets(tileset, skipped);
    EXPECT_EQ(skipped, 1) << "the set without colours";
    ASSERT_EQ(sets.sets.size(), 1u);
    const TerrainSet& set = sets.sets[0];
    EXPECT_EQ(set.tile, -1);
    EXPECT_EQ(set.terrains[0].colour, "#112233");
    EXPECT_EQ(set.terrains[0].probability, 1.0);
    ASSERT_EQ(set.tiles.size(), 2u) << "tiles 1 and 2; nine places, terrain 2 of one colour and id 5e9 are dropped";
    EXPECT_EQ(set.tiles[0].probability, 1.0);
    EXPECT_EQ(set.tiles[1].probability, 1.0);
    TerrainSets back;
    TerrainFileError error;
    EXPECT_TRUE(parse_terrain_sets(terrain_sets_text(sets), back, error)) << error.line << ": " << error.what;
}

}  // namespace
