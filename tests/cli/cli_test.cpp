// The command line run as a user runs it: the real binary with no display,
// against map sets written by the editor's save. Our exports rendered by the
// peer tool `tmxrasterizer` must give our own render's pixels, maps written by
// the peer `tiled --export-map` in every layer encoding must import to their
// cells, and every kind of bad input gets a message, a non-zero status and
// leaves the directory as it was.
#include "cli_support.h"

#include "cli/tiled_read.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>
#include <zstd.h>

#include <fstream>
#include <sstream>

using namespace cli_test;

namespace {

const MapSize small_map{32, 32, 9, 6, 2};

// Builds the name export gives a page, the number padded to two digits: "out/level", 1 and "tmx"
// make "out/level-page-01.tmx". The buffer holds 63 characters, ample for the short prefixes used
// here.
std::string page_name(const std::string& prefix, int page, const std::string& ext) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-page-%02d.%s", prefix.c_str(), page, ext.c_str());
    return text;
}

// Premultiplied pixels, channel by channel, at most `slack` apart. Tile-sets
// whose pixels are opaque or fully transparent must give equal pictures
// (slack 0); where tiles are half transparent the two tools blend with
// different rounding, compared where both blend, in premultiplied values
// (turning a faint pixel back to straight colour would magnify a difference
// of one by up to 255 / alpha). Returns a description of the first fault.
std::string compare_pictures(const Picture& ours, const Picture& theirs, int slack) {
    // Unequal sizes are reported before any pixel is looked at, because the loop below indexes
    // both pictures with the same i.
    if (ours.width != theirs.width || ours.height != theirs.height)
        return "sizes " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + " and " +
               std::to_string(theirs.width) + "x" + std::to_string(theirs.height);
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
        std::uint32_t a = premultiplied(ours.pixels[i]), b = premultiplied(theirs.pixels[i]);
        for (int shift = 0; shift < 32; shift += 8) {
            // Both channels become int before the subtraction; as unsigned values a difference of
            // -1 would wrap to a huge number and never count as within the slack. The four shifts
            // take in alpha as well as the colours.
            int d = std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
            if (d > slack) {
                std::ostringstream out;
                // The position is worked out from the index, so in a picture 96 wide pixel 200 is
                // reported as (8, 2). std::hex comes after the coordinates to leave them decimal
                // and print only the two pixels, as they were before premultiplying, in
                // hexadecimal.
                out << "pixel (" << i % ours.width << ", " << i / ours.width << "): " << std::hex << ours.pixels[i]
                    << " vs " << theirs.pixels[i];
                return out.str();
            }
        }
    }
    return "";
}

// A 4 x 3 tile-set of 24 px tiles whose pixels run through every alpha level,
// with magenta pixels for the mask: tiles half transparent all over.
void write_alpha_tileset(const fs::path& file) {
    Picture p;
    p.width = 96;
    p.height = 72;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Every eleventh diagonal is opaque magenta. All other pixels take their alpha from
            // the position: (10, 4) gets colour (20, 12, 40) with alpha 90, so neighbouring pixels
            // blend with different weights and rounding differences get a chance to appear.
            if ((x + y) % 11 == 0)
                p.pixels.push_back(pack_rgba(255, 0, 255, 255));
            else
                p.pixels.push_back(pack_rgba(x * 2 % 256, y * 3 % 256, (x * y) % 256, (x * 7 + y * 5) % 256));
        }
    save_png(file.string(), p);
}

// One tile-set and export format to compare with the peer. `tile` is both the width and the height
// in pixels; `format` is the word given to `tarvilo export` and also the extension of the files it
// writes.
struct ConformanceCase {
    std::string tileset;
    int tile;
    std::string format;
};

// GoogleTest finds this by argument-dependent lookup and prints it when a case fails; otherwise it
// would show the parameter as raw bytes.
void PrintTo(const ConformanceCase& c, std::ostream* os) { *os << c.tileset << " " << c.format; }

class ExportConformance : public testing::TestWithParam<ConformanceCase> {};

// Each page of our export rendered by tmxrasterizer gives the pixels of `tarvilo render`.
TEST_P(ExportConformance, PeerRendersOurExportAsWeDo) {
    // A missing peer fails the test instead of skipping it, so that a machine without the tool
    // cannot pass for one where the comparison was made.
    ASSERT_TRUE(have_program("tmxrasterizer"))
        << "tmxrasterizer (Debian package tiled) is not installed (scripts/common.sh installs it)";
    const ConformanceCase& c = GetParam();
    TempDir dir;
    // "alpha.png" is not one of the build's samples, so it is painted here; the other names are
    // copied from the staged files.
    if (c.tileset == "alpha.png")
        write_alpha_tileset(dir / c.tileset);
    else
        copy_sample(c.tileset, dir.path());
    // The fields are tile width, tile height, columns, rows and pages. Nine columns against six
    // rows make a mix-up of the two visible in the picture's size.
    MapSize size{c.tile, c.tile, 9, 6, 2};
    // Tiles run from 0 to 40, which passes the end of the smaller sets: tiles32.bmp holds 256 x
    // 128 pixels, thus 32 tiles, and 32 to 40 lie outside. Such cells must look the same whether
    // the export leaves them out or our own render meets them.
    write_map_set(dir.path(), c.tileset, size, mixed_cells(40, 3));  // some tiles lie beyond the tile-set
    // Export does not create the folder its -o names (see the refusal "output_directory_missing"),
    // so it has to exist first.
    fs::create_directory(dir / "out");
    Result exported = run_tarvilo(dir.path(), "export " + c.format + " -o out/level");
    ASSERT_EQ(exported.status, 0) << exported.err;
    for (int page = 1; page <= 2; ++page) {
        std::string map = page_name("out/level", page, c.format);
        ASSERT_TRUE(fs::exists(dir / map)) << map;
        // Both programs run in the test's directory, and theirs.png and ours.png are written anew
        // for each page; the status of each run is asserted so that a picture left by page 1 is
        // not compared again as page 2.
        Result peer = run_shell(dir.path(), "tmxrasterizer " + map + " theirs.png");
        ASSERT_EQ(peer.status, 0) << peer.err;
        Result ours = run_tarvilo(dir.path(), "render --page " + std::to_string(page) + " -o ours.png");
        ASSERT_EQ(ours.status, 0) << ours.err;
        // compare_pictures returns an empty string for equal pictures, so expecting "" makes a
        // failure print the first differing pixel. Only the half transparent tile-set gets a
        // slack, 2 steps a channel; the others must match exactly.
        EXPECT_EQ(compare_pictures(read_png(dir / "ours.png"), read_png(dir / "theirs.png"),
                                   c.tileset == "alpha.png" ? 2 : 0),
                  "")
            << c.tileset << " " << c.format << " page " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tilesets, ExportConformance,
    testing::Values(ConformanceCase{"tiles20.png", 20, "tmx"}, ConformanceCase{"tiles32.bmp", 32, "tmx"},
                    ConformanceCase{"tiles32.bmp", 32, "tmj"}, ConformanceCase{"tiles60.pcx", 60, "tmx"},
                    ConformanceCase{"tiles60.pcx", 60, "tmj"}, ConformanceCase{"alpha.png", 24, "tmx"}),
    [](const auto& param_info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so
        // "tiles20.png_tmx" becomes "tiles20_png_tmx". Each tile-set and format pair occurs once,
        // which keeps the names unique as it also requires.
        std::string name = param_info.param.tileset + "_" + param_info.param.format;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ---- maps written by the peer, imported ----

std::string base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes at a time go into the low 24 bits of v and come out as four letters of 6 bits. A
    // short last group is filled with zero bits and marked with '=': the two bytes "Ma" give
    // 0x4D6100, the sextets 19, 22 and 4, and so "TWE=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char matters for bytes from 0x80 up: where char is signed they
        // would be sign-extended and set bits that belong to the other bytes of the group.
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

// Compresses `raw` in one go. window_bits selects the wrapper as zlib defines it: 15 is the
// largest window with a zlib header, and 31, which is 15 + 16, the same window with a gzip header.
std::string deflated(const std::string& raw, int window_bits) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the most the stream can take when it is finished in a single call, which
    // is how deflate is used below; the string is cut to total_out, the bytes really written,
    // before it is returned.
    std::string out(deflateBound(&z, raw.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The data element of a layer in the given encoding.
std::string layer_data(const std::vector<std::uint32_t>& gids, int width, const std::string& encoding) {
    if (encoding == "csv") {
        std::string text = "<data encoding=\"csv\">\n";
        // A comma follows each number but the last, and a line break ends each row. Six gids at
        // width 3 come out as "1,2,3,\n4,5,6\n": the row's last comma stays before the break.
        for (std::size_t i = 0; i < gids.size(); ++i)
            text += std::to_string(gids[i]) + (i + 1 == gids.size() ? "\n" : (i + 1) % width == 0 ? ",\n" : ",");
        return text + "</data>";
    }
    // TMX stores binary layers as 32-bit little-endian numbers, so the bytes are taken out by
    // shifting, lowest first, whatever the machine's own order: 0x80000002 is written as 02 00 00
    // 80.
    std::string raw;
    for (std::uint32_t g : gids)
        for (int b = 0; b < 4; ++b) raw += static_cast<char>(g >> (8 * b));
    // Plain "base64" meets none of the conditions below and keeps the raw bytes with no
    // compression attribute. In the two one-line cases the comma operator puts both assignments
    // under the same if.
    std::string packed = raw, compression;
    if (encoding == "zlib") packed = deflated(raw, 15), compression = " compression=\"zlib\"";
    if (encoding == "gzip") packed = deflated(raw, 31), compression = " compression=\"gzip\"";
    if (encoding == "zstd") {
        // The string is first made as large as the worst case needs, then cut to the size
        // ZSTD_compress returns; the base64 text must not include the unused rest.
        packed.assign(ZSTD_compressBound(raw.size()), '\0');
        packed.resize(ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 3));
        compression = " compression=\"zstd\"";
    }
    return "<data encoding=\"base64\"" + compression + ">" + base64(packed) + "</data>";
}

// A TMX map with three tile layers in `encoding`; cells as the map set holds them.
std::string tmx_map(const MapSize& s, const std::string& image, int image_w, int image_h, const std::string& encoding,
                    const CellFn& cell, int page) {
    // Whole tiles only, as integer division leaves a partial column or row out: 256 x 128 at 32 px
    // gives 8 columns and 32 tiles.
    int columns = image_w / s.tile_width, count = columns * (image_h / s.tile_height);
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
           "renderorder=\"right-down\" width=\""
        << s.map_cols << "\" height=\"" << s.map_rows << "\" tilewidth=\"" << s.tile_width << "\" tileheight=\""
        << s.tile_height << "\" infinite=\"0\" nextlayerid=\"4\" nextobjectid=\"1\">\n"
        << " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"" << s.tile_width << "\" tileheight=\"" << s.tile_height
        << "\" tilecount=\"" << count << "\" columns=\"" << columns << "\">\n  <image source=\"" << image
        << "\" width=\"" << image_w << "\" height=\"" << image_h << "\"/>\n </tileset>\n";
    for (int layer = 1; layer <= 3; ++layer) {
        std::vector<std::uint32_t> gids;
        // Cells are listed row by row, left to right, as the map's "right-down" order says. With
        // firstgid 1 a tile number becomes its gid by adding 1, and the empty cell -1 becomes gid
        // 0, TMX's mark for no tile.
        for (int row = 0; row < s.map_rows; ++row)
            for (int col = 0; col < s.map_cols; ++col)
                gids.push_back(static_cast<std::uint32_t>(cell(layer, page, row, col) + 1));
        out << " <layer id=\"" << layer << "\" name=\"ground " << layer << "\" width=\"" << s.map_cols << "\" height=\""
            << s.map_rows << "\">\n  " << layer_data(gids, s.map_cols, encoding) << "\n </layer>\n";
    }
    out << "</map>\n";
    return out.str();
}

// How we encode the layers of the source map, and what the peer turns it into before our import
// reads it. The import thus meets the peer's own writing of each encoding, not ours.
struct ImportCase {
    std::string encoding;
    std::string peer_format;  // what tiled --export-map writes: tmx or json
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.encoding << " via " << c.peer_format; }

class ImportFromPeer : public testing::TestWithParam<ImportCase> {};

// For each page a TMX made here goes through `tiled --export-map`, and the peer's files are
// imported together as the pages of one map set. The cells read back must be those that
// mixed_cells gives for the same layer, page, row and column.
TEST_P(ImportFromPeer, PeerWrittenMapsImportToTheirCells) {
    ASSERT_TRUE(have_program("tiled")) << "tiled is not installed (scripts/common.sh installs it)";
    const ImportCase& c = GetParam();
    TempDir dir;
    // Image, maps and map set each get a folder, so that the image's path only works when it is
    // resolved from the map that names it, and the import has a reason to copy the image to where
    // it runs.
    fs::create_directories(dir / "art");
    fs::create_directories(dir / "maps");
    fs::create_directories(dir / "set");
    copy_sample("tiles32.bmp", dir / "art");
    // Eleven columns by seven rows: swapping the two would change the sizes asserted below.
    MapSize size{32, 32, 11, 7, 2};
    // Tiles 0 to 31 are exactly the 32 that tiles32.bmp holds. No cell lies beyond the set, so the
    // comparison at the end can ask for every cell unchanged.
    CellFn cells = mixed_cells(31, 5);
    std::string files;
    for (int page = 1; page <= 2; ++page) {
        std::string source = "maps/in" + std::to_string(page) + ".tmx";
        // The stream is a temporary, closed at the end of this statement; the file is therefore
        // complete on disk when the next command reads it. The other one-line writes in these
        // tests rely on the same thing.
        std::ofstream(dir / source) << tmx_map(size, "../art/tiles32.bmp", 256, 128, c.encoding, cells, page);
        std::string written = "maps/peer" + std::to_string(page) + (c.peer_format == "json" ? ".tmj" : ".tmx");
        Result peer = run_shell(dir.path(), "tiled --export-map " + c.peer_format + " " + source + " " + written);
        ASSERT_EQ(peer.status, 0) << peer.err;
        // Without this a peer that fell back to another encoding would let the case pass while the
        // decoder it is meant for never ran. The compressed encodings leave their name in the file
        // the peer writes, so a plain search is enough.
        if (c.encoding != "csv" && c.encoding != "base64") {
            ASSERT_NE(file_text(dir / written).find(c.encoding), std::string::npos)
                << "the peer did not keep the " << c.encoding << " encoding";
        }
        // The import runs inside `set`, one level below, hence the "../". The leading blank lets
        // the list be put straight after the word "import"; the order of the files is the order of
        // the pages.
        files += " ../" + written;
    }
    Result imported = run_tarvilo(dir / "set", "import" + files);
    ASSERT_EQ(imported.status, 0) << imported.err;
    MapSize read_size;
    std::string tileset;
    Cells got = read_cells(dir / "set", read_size, tileset);
    EXPECT_EQ(tileset, "tiles32.bmp");
    EXPECT_TRUE(fs::exists(dir / "set/tiles32.bmp")) << "the image is copied beside the map set";
    // The sizes are asserted, not merely expected, because the loops below index `got` with fixed
    // limits and would run past its end if the import had given fewer rows, columns or pages.
    ASSERT_EQ(read_size.tile_width, 32);
    ASSERT_EQ(read_size.map_cols, 11);
    ASSERT_EQ(read_size.map_rows, 7);
    ASSERT_EQ(read_size.pages, 2);
    for (int layer = 1; layer <= 3; ++layer)
        for (int page = 1; page <= 2; ++page)
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 11; ++col)
                    ASSERT_EQ(got[layer - 1][page - 1][row][col], cells(layer, page, row, col))
                        << "layer " << layer << " page " << page << " row " << row << " col " << col;
}

// The nine cases pair an encoding with the peer's format; the names join both with an underscore,
// as "zlib_json".
INSTANTIATE_TEST_SUITE_P(
    Encodings, ImportFromPeer,
    testing::Values(ImportCase{"csv", "tmx"}, ImportCase{"base64", "tmx"}, ImportCase{"zlib", "tmx"},
                    ImportCase{"gzip", "tmx"}, ImportCase{"zstd", "tmx"}, ImportCase{"csv", "json"},
                    ImportCase{"zlib", "json"}, ImportCase{"gzip", "json"}, ImportCase{"zstd", "json"}),
    [](const auto& param_info) { return param_info.param.encoding + "_" + param_info.param.peer_format; });

// A region is read only up to its last row: a layer whose data is cut short
// after it imports in every encoding, though the whole map is refused.
class RegionOfCutData : public testing::TestWithParam<std::string> {};

// First the whole map must be refused for its data, then a region near its top must import from
// the same file. The refusal leaves no map set behind, which is why the second import needs no
// --force.
TEST_P(RegionOfCutData, ImportsWhatTheRegionNeeds) {
    const std::string encoding = GetParam();
    TempDir dir;
    copy_sample("tiles32.bmp", dir.path());
    // At 200 columns the grid takes up to 1000 rows, so the map is as large as it may be and the
    // refusal of the whole can only come from its data.
    const int width = 200, height = 1000;  // large enough for several zstd blocks
    std::vector<std::uint32_t> gids;
    // The gids run from 1 to 32 in a pattern that changes with both row and column, so a region
    // taken from the wrong place would show.
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) gids.push_back(static_cast<std::uint32_t>((row * 7 + col * 3) % 32 + 1));
    std::string data = layer_data(gids, width, encoding);
    // The data cut to half its length (whole base64 quads).
    const std::size_t start = data.find('>') + 1, end = data.find("</data>");
    // Base64 is decoded in groups of four letters, so half the length is rounded down to a
    // multiple of 4: 1002 characters keep 500. CSV may be cut anywhere, even inside a number,
    // since that point lies far below the region's rows.
    const std::size_t keep = encoding == "csv" ? (end - start) / 2 : (end - start) / 2 / 4 * 4;
    // Only the middle of the text goes; the closing tag stays, so the file remains well-formed XML
    // and the fault lies in the layer's data alone.
    data.erase(start + keep, end - start - keep);
    std::ofstream(dir / "in.tmx")
        << "<?xml version=\"1.0\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" width=\"" << width
        << "\" height=\"" << height << "\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n"
        << " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"32\" columns=\"8\">\n"
        << "  <image source=\"tiles32.bmp\" width=\"256\" height=\"128\"/>\n </tileset>\n"
        << " <layer id=\"1\" name=\"a\" width=\"" << width << "\" height=\"" << height << "\">" << data
        << "</layer>\n</map>\n";
    Result whole = run_tarvilo(dir.path(), "import in.tmx");
    ASSERT_EQ(whole.status, 1) << whole.err;
    // The wording after "the " differs with the encoding, so only the part that names the file and
    // the layer is looked for.
    EXPECT_NE(whole.err.find("in.tmx: layer \"a\": the "), std::string::npos) << whole.err;  // its data refused
    // The region is given as column, row, width, height: columns 3 to 12 of rows 2 to 5.
    // Everything up to row 5 lies within the half that was kept.
    Result r = run_tarvilo(dir.path(), "import in.tmx --region 3,2,10,4");
    ASSERT_EQ(r.status, 0) << r.err;
    MapSize size;
    std::string tileset;
    Cells got = read_cells(dir.path(), size, tileset);
    ASSERT_EQ(size.map_cols, 10);
    ASSERT_EQ(size.map_rows, 4);
    // The region's cell (0, 0) is the map's column 3 of row 2. Row 1, column 2 of the result is
    // therefore map row 3, column 5, with gid (21 + 15) % 32 + 1 = 5, that is tile 4.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 10; ++col)
            ASSERT_EQ(got[0][0][row][col], static_cast<std::int32_t>(gids[(row + 2) * width + col + 3]) - 1)
                << "row " << row << " col " << col;
}

INSTANTIATE_TEST_SUITE_P(Encodings, RegionOfCutData, testing::Values("csv", "zlib", "gzip", "zstd"));

// Our own export imported back gives the map set that was exported (cells
// beyond the tile-set aside, which export empties).
TEST(CliRoundTrip, ExportThenImportKeepsEveryCell) {
    // Both export formats go through the same round: write a set, export every page, import the
    // pages in order into an empty folder, compare each cell with the function that made it.
    for (std::string format : {"tmx", "tmj"}) {
        TempDir dir;
        copy_sample("tiles20.png", dir.path());
        // Tiles up to 30 are well inside the 128 of tiles20.png, so export has nothing to empty
        // and equality can be asked of all cells.
        CellFn cells = mixed_cells(30, 9);
        write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 13, 4, 3}, cells);
        // Without -o the files are named after the tile-set image without its extension, which is
        // what page_name("tiles20", ...) spells out below.
        ASSERT_EQ(run_tarvilo(dir.path(), "export " + format).status, 0);
        // The import gets a folder of its own, since it would refuse to write over the map set the
        // export was made from.
        fs::create_directory(dir / "back");
        std::string files;
        for (int page = 1; page <= 3; ++page) files += " ../" + page_name("tiles20", page, format);
        Result imported = run_tarvilo(dir / "back", "import" + files);
        ASSERT_EQ(imported.status, 0) << imported.err;
        MapSize size;
        std::string tileset;
        Cells got = read_cells(dir / "back", size, tileset);
        ASSERT_EQ(size.pages, 3);
        for (int layer = 1; layer <= 3; ++layer)
            for (int page = 1; page <= 3; ++page)
                for (int row = 0; row < 4; ++row)
                    for (int col = 0; col < 13; ++col)
                        ASSERT_EQ(got[layer - 1][page - 1][row][col], cells(layer, page, row, col)) << format;
    }
}

TEST(CliExport, CsvHoldsTheCellsPerLayerAndPage) {
    TempDir dir;
    copy_sample("tiles20.png", dir.path());
    // tiles20.png holds 16 x 8 tiles of 20 px: 128, so 200 lies beyond it.
    CellFn cells = [](int layer, int page, int row, int col) {
        // One cell alone is out of range. The rest spell out their place: page 2, row 1, column 2
        // is 20 + 3 + 2 = 25, and layer 3 is empty throughout.
        if (layer == 2 && page == 1 && row == 0 && col == 0) return 200;
        return layer == 3 ? -1 : page * 10 + row * 3 + col;
    };
    write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 3, 2, 2}, cells);
    Result r = run_tarvilo(dir.path(), "export csv");
    ASSERT_EQ(r.status, 0) << r.err;
    // CSV holds the editor's own tile numbers, without the shift by one that gids have, and each
    // row ends with a line break and no comma.
    EXPECT_EQ(file_text(dir / "tiles20-page-01-layer-1.csv"), "10,11,12\n13,14,15\n");
    EXPECT_EQ(file_text(dir / "tiles20-page-02-layer-2.csv"), "20,21,22\n23,24,25\n");
    // The 200 is written as -1, the same as an empty cell; its neighbours are unchanged.
    EXPECT_EQ(file_text(dir / "tiles20-page-01-layer-2.csv"), "-1,11,12\n13,14,15\n");
    EXPECT_EQ(file_text(dir / "tiles20-page-02-layer-3.csv"), "-1,-1,-1\n-1,-1,-1\n");
    // Exactly one cell was beyond the set, so the count in the message also shows that the empty
    // cells of layer 3 are not counted as faults.
    EXPECT_NE(r.err.find("1 cells hold numbers beyond the tile-set's 128 tiles"), std::string::npos) << r.err;
}

TEST(CliExport, OnePageNamesTheFileAndTheImageRelatively) {
    TempDir dir;
    copy_sample("tiles60.pcx", dir.path());
    // Three pages are in use, so that exporting page 2 alone is a choice and not simply everything
    // there is.
    write_map_set(dir.path(), "tiles60.pcx", MapSize{60, 60, 4, 3, 3}, mixed_cells(10, 2));
    fs::create_directories(dir / "game/levels");
    // With a single page the name after -o is the map file itself, with no page number added, and
    // its folder is made beforehand.
    Result r = run_tarvilo(dir.path(), "export tmx --page 2 -o game/levels/two.tmx");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string tmx = file_text(dir / "game/levels/two.tmx");
    // The image is named relative to the map, so the bare file name is right although the export
    // ran two levels up. The PCX becomes a PNG, and the mask colour is carried in the trans
    // attribute.
    EXPECT_NE(tmx.find("<image source=\"tiles60.png\" trans=\"ff00ff\" width=\"360\" height=\"180\"/>"),
              std::string::npos)
        << tmx.substr(0, 600);
    EXPECT_TRUE(fs::exists(dir / "game/levels/tiles60.png")) << "the PCX tile-set is written beside as PNG";
    // The two entries are two.tmx and tiles60.png; a third would mean that another page or a
    // temporary was written too.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "game/levels"), fs::directory_iterator{}), 2);
}

// ---- check ----

struct CheckCase {
    std::string name;
    // Damages the fresh map set in the given directory before check runs; null leaves the set as
    // the editor saved it.
    std::function<void(const fs::path&)> spoil;
    std::vector<std::string> expected;  // lines the report must hold
};

// Replaces one occurrence of `from`, counted from 0 by nth. File and text are handled as binary to
// keep the \r\n line ends, on which the expected line numbers rest. A text that is not found fails
// the test, so that a case cannot go on quietly with an unspoiled set.
void replace_in(const fs::path& file, const std::string& from, const std::string& to, std::size_t nth = 0) {
    std::string text = file_text(file);
    std::size_t at = text.find(from);
    // With nth 1 and "  5 " in map3.txt, whose page 1 holds 3 4 5 and then 4 5 6, the first match
    // is row 0, column 2 and the loop moves on to row 1, column 1, the cell the expected message
    // names.
    for (std::size_t i = 0; i < nth && at != std::string::npos; ++i) at = text.find(from, at + 1);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
}

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckReports : public testing::TestWithParam<CheckCase> {};

// The map set: 3 x 2 cells, 2 pages, tiles 0..5 everywhere. map1.txt lines:
// 1 name, 2 sizes, 3 page 1, 4-5 rows, 6 page 2, 7-8 rows; map2.txt and
// map3.txt: 1 page 1, 2-3 rows, 4 page 2, 5-6 rows.
TEST_P(CheckReports, EachProblemWithFileAndLine) {
    const CheckCase& c = GetParam();
    TempDir dir;
    copy_sample("tiles20.png", dir.path());
    // By this formula the cells run from 1 (layer 1, row 0, column 0) to 6 (layer 3, row 1, column
    // 2) and are the same on both pages; all lie within the 128 tiles.
    write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 3, 2, 2},
                  [](int layer, int, int row, int col) { return layer + row + col; });
    if (c.spoil) c.spoil(dir.path());
    // Taken after the damage is done, so the later comparison shows only what check itself may
    // have changed.
    std::string before = snapshot(dir.path());
    Result r = run_tarvilo(dir.path(), "check");
    EXPECT_EQ(r.status, c.expected.empty() ? 0 : 1) << r.out << r.err;
    // Each expected line is searched for on its own, so a report may hold more than these;
    // CheckReport below compares the whole text.
    for (const std::string& line : c.expected)
        EXPECT_NE(r.out.find(line), std::string::npos) << "wanted: " << line << "\ngot:\n" << r.out;
    if (c.expected.empty()) {
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(snapshot(dir.path()), before) << "check writes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Problems, CheckReports,
    testing::Values(
        CheckCase{"clean", nullptr, {}},
        CheckCase{"impossible_size",
                  [](const fs::path& d) { replace_in(d / "map1.txt", "20 20 3 2 2", "20 20 300 300 2"); },
                  {"map1.txt:2: size line: a map of more than 200 rows can have at most 200 columns, not 300"}},
        CheckCase{"zero_tile",
                  [](const fs::path& d) { replace_in(d / "map1.txt", "20 20 3 2 2", "0 20 3 2 2"); },
                  {"map1.txt:2: size line: tile width 0 is not in 1..2048"}},
        CheckCase{"short_file",
                  [](const fs::path& d) {
                      // A row is written as "  2   3   4 " and \r\n, 14 bytes. Cutting 10 leaves "
                      // 2 ", so the last row keeps column 0 and the file ends where column 1
                      // should come, as the message says.
                      std::string text = file_text(d / "map1.txt");
                      std::ofstream(d / "map1.txt", std::ios::binary) << text.substr(0, text.size() - 10);
                  },
                  {"map1.txt:8: the file ends in page 2 at row 1, column 1, but the size line gives 2 pages of 2 x 3 "
                   "cells"}},
        CheckCase{"junk",
                  [](const fs::path& d) { replace_in(d / "map2.txt", "  3 ", "  x ", 1); },
                  {"map2.txt:3: \"x\" is not a number; Load stops reading map2.txt here"}},
        CheckCase{"beyond_tileset",
                  [](const fs::path& d) { replace_in(d / "map3.txt", "  5 ", "999 ", 1); },
                  {"map3.txt:3: tile 999 lies beyond the tile-set's 128 tiles (page 1, row 1, column 1)"}},
        CheckCase{"not_a_tile",
                  [](const fs::path& d) { replace_in(d / "map1.txt", "  1 ", " -5 "); },
                  {"map1.txt:4: -5 is not a tile number (page 1, row 0, column 0)"}},
        CheckCase{"missing_image",
                  [](const fs::path& d) { replace_in(d / "map1.txt", "tiles20.png", "gone.png"); },
                  {"map1.txt:1: the tile-set image \"gone.png\" is missing"}},
        CheckCase{"undecodable_image",
                  [](const fs::path& d) {
                      // The name line is changed first and the file of that name made next, so the
                      // image exists but holds no picture: a different problem from the missing
                      // one above.
                      replace_in(d / "map1.txt", "tiles20.png", "bad.png");
                      std::ofstream(d / "bad.png") << "not a picture";
                  },
                  {"bad.png: the tile-set image cannot be decoded"}},
        CheckCase{"layer_file_with_more_pages",
                  [](const fs::path& d) {
                      // A third page in the same form: its page line and 2 x 3 cells are 7
                      // numbers, which is just what one page takes and why the message speaks of
                      // about one page.
                      std::ofstream(d / "map3.txt", std::ios::app) << "3\r\n  1   1   1 \r\n  1   1   1 \r\n";
                  },
                  {"map3.txt:7: more follows the 2 pages that map1.txt gives (7 more numbers, about 1 pages)"}},
        CheckCase{"layer_file_with_fewer_pages",
                  [](const fs::path& d) {
                      std::string text = file_text(d / "map2.txt");
                      // Rows end in a blank before the \r\n, so the first "2\r\n" is the page line
                      // of page 2 and not a cell. What is kept is the whole of page 1, four lines
                      // short of nothing but page 2.
                      std::ofstream(d / "map2.txt", std::ios::binary) << text.substr(0, text.find("2\r\n"));
                  },
                  {"map2.txt:4: the file ends before the page line of page 2"}}),
    [](const auto& param_info) { return param_info.param.name; });

// ---- refusals: a message, a non-zero status, nothing touched ----

struct Refusal {
    std::string name;
    std::function<void(const fs::path&)> prepare;
    // What follows the program's name on the command line; run_tarvilo passes it through a shell,
    // which splits it at blanks.
    std::string args;
    // The table keeps two kinds apart: 2 for a command line that cannot be carried out as written,
    // 1 for a fault found in the files, the folder or the display.
    int status;
    std::string message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, MessageStatusAndNoFileTouched) {
    const Refusal& c = GetParam();
    TempDir dir;
    if (c.prepare) c.prepare(dir.path());
    // The snapshot comes after the preparation and is compared after the run, so any file made,
    // removed or rewritten by the refused command fails the test.
    std::string before = snapshot(dir.path());
    Result r = run_tarvilo(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << r.err;
    EXPECT_EQ(snapshot(dir.path()), before);
}

// A sound map set of 5 x 4 cells on two pages, its tiles all within tiles20.png. Cases add one
// fault to it, so the refusal can be put down to that fault.
void small_set(const fs::path& d) {
    copy_sample("tiles20.png", d);
    write_map_set(d, "tiles20.png", MapSize{20, 20, 5, 4, 2}, mixed_cells(20, 1));
}

// What the editor needs in its folder, so that edit has nothing to prepare.
void editor_files(const fs::path& d) {
    copy_sample("txt88.txt", d);
    copy_sample("arialbd.ttf", d);
}

// The journal of a save cut short while renaming: each entry replaces ('R') a
// file of the set by its temporary or deletes ('D') it.
void write_journal(const fs::path& d, const std::vector<std::pair<char, std::string>>& entries) {
    std::string text = "tarvilo save journal 1\n";
    // Each entry is the action letter, a NUL, the name and two more NULs. The NULs are added as
    // single characters because a string literal would end at the first one. The closing "end"
    // line is what makes the journal complete; one cut short before it is treated as no journal.
    for (const auto& [action, name] : entries) text += std::string(1, action) + '\0' + name + '\0' + '\0';
    std::ofstream(d / ".tarvilo-save", std::ios::binary) << text << "end\n";
}

// A map set whose save stopped after its journal: map1.txt is to be replaced by its temporary.
void pending_journal(const fs::path& d) {
    small_set(d);
    // A save's temporary bears the name of the file it will replace with ".saving" added. Its
    // content does not matter here, since the commands that get this set must refuse before they
    // use it.
    std::ofstream(d / "map1.txt.saving") << "half";
    write_journal(d, {{'R', "map1.txt"}});
}
// Shared by the cases for check, render and export, which must all stop with the same words.
const std::string interrupted_message = "an interrupted save left its journal .tarvilo-save";

// A map for import, with a few things that can be set wrong.
struct MapText {
    // The defaults make a sound map of 4 x 3 cells, so a case needs to change only the thing it is
    // about; the import of an unchanged MapText succeeds.
    std::string orientation = "orthogonal";
    int infinite = 0, width = 4, height = 3, tile = 32;
    std::string extra_layers, image = "tiles32.bmp";
    std::uint32_t first_gid = 1;
    int tilecount = 32;  // as the tile-set's file declares it
    std::string csv;     // the first layer's data as written, instead of first_gid then 2s
};
std::string import_map(const MapText& m) {
    std::string row;
    std::ostringstream out;
    // The image is always declared as 256 x 128 with 8 columns, true for tiles32.bmp at 32 px. A
    // case that changes the tile size or the image has to allow for that or replace the text.
    out << "<?xml version=\"1.0\"?>\n<map version=\"1.8\" orientation=\"" << m.orientation << "\" width=\"" << m.width
        << "\" height=\"" << m.height << "\" tilewidth=\"" << m.tile << "\" tileheight=\"" << m.tile << "\" infinite=\""
        << m.infinite << "\">\n <tileset firstgid=\"1\" name=\"t\" tilewidth=\"" << m.tile << "\" tileheight=\""
        << m.tile << "\" tilecount=\"" << m.tilecount << "\" columns=\"8\">\n  <image source=\"" << m.image
        << "\" width=\"256\" height=\"128\"/>\n </tileset>\n <layer id=\"1\" name=\"a\" width=\"" << m.width
        << "\" height=\"" << m.height << "\"><data encoding=\"csv\">";
    if (!m.csv.empty()) out << m.csv;
    // The loop runs only when no CSV was given: the first cell gets first_gid, the other eleven
    // gid 2. As an unsigned number a first_gid with the top bit set prints as 2147483649, the way
    // TMX writes a flipped tile, and not as a negative.
    for (int i = 0; m.csv.empty() && i < m.width * m.height; ++i) out << (i ? "," : "") << (i == 0 ? m.first_gid : 2);
    out << "</data></layer>\n" << m.extra_layers << "</map>\n";
    return out.str();
}

// Lets a case in the tables below be written in place: a fresh MapText is handed to `change` and
// returned with its alterations.
MapText map_text(const std::function<void(MapText&)>& change) {
    MapText m;
    change(m);
    return m;
}

std::function<void(const fs::path&)> with_map(MapText m, const std::string& name = "in.tmx") {
    // The map is captured by value, because the function is stored in the table and called long
    // after with_map has returned. Calling the result at once, as with_map(m)(dir), does the
    // set-up on the spot.
    return [m, name](const fs::path& d) {
        copy_sample("tiles32.bmp", d);
        std::ofstream(d / name) << import_map(m);
    };
}

// An infinite map of 32 px tiles from tiles32.bmp: one layer "a" of 16 x 16
// chunks, each at its (x, y) with its CSV cells (gid 2 in every cell when empty).
std::string infinite_map(const std::vector<std::pair<std::pair<int, int>, std::string>>& chunks) {
    // The map and layer sizes are fixed at 16 x 16 whatever the chunks; where the tiles of an
    // infinite map lie is told by the chunks' own x and y, which may be negative.
    std::string text =
        "<?xml version=\"1.0\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" width=\"16\" height=\"16\" "
        "tilewidth=\"32\" tileheight=\"32\" infinite=\"1\">\n <tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" "
        "tileheight=\"32\" tilecount=\"32\" columns=\"8\">\n  <image source=\"tiles32.bmp\" width=\"256\" "
        "height=\"128\"/>\n </tileset>\n <layer id=\"1\" name=\"a\" width=\"16\" height=\"16\"><data "
        "encoding=\"csv\">\n";
    for (const auto& [at, csv] : chunks) {
        std::string cells = csv;
        // Filled only when the chunk came without cells: 256 times gid 2, a 16 x 16 chunk with a
        // tile in every cell.
        for (int i = 0; csv.empty() && i < 256; ++i) cells += i ? ",2" : "2";
        text += "  <chunk x=\"" + std::to_string(at.first) + "\" y=\"" + std::to_string(at.second) +
                "\" width=\"16\" height=\"16\">" + cells + "</chunk>\n";
    }
    return text + " </data></layer>\n</map>\n";
}

std::function<void(const fs::path&)> with_infinite_map(
    const std::vector<std::pair<std::pair<int, int>, std::string>>& chunks) {
    // The chunk list is copied into the function for the same reason as in with_map: it runs after
    // the caller's list is gone.
    return [chunks](const fs::path& d) {
        copy_sample("tiles32.bmp", d);
        std::ofstream(d / "in.tmx") << infinite_map(chunks);
    };
}

// The cells of a 16 x 16 chunk: gid 2 everywhere but `gid` at (x, y).
std::string chunk_with(int x, int y, const std::string& gid) {
    std::string cells;
    // Cells are numbered row by row, 16 to a row, so (2, 3) is number 3 * 16 + 2 = 50.
    for (int i = 0; i < 256; ++i) cells += (i ? "," : "") + (i == y * 16 + x ? gid : std::string("2"));
    return cells;
}

// Further 4 x 3 layers named extra0, extra1 and so on, to fit MapText's default size. Each begins
// with a gid of its own, 3 for extra0 and 4 for extra1, followed by eleven 1s, so a test can tell
// which layer ended up where.
std::string more_layers(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " <layer id=\"9\" name=\"extra" + std::to_string(i) +
                "\" width=\"4\" height=\"3\"><data encoding=\"csv\">" + std::to_string(i + 3) +
                ",1,1,1,1,1,1,1,1,1,1,1</data></layer>\n";
    return text;
}

// Each entry gives a name, the set-up, the arguments, the status and a part of the message. The
// numbers in the messages follow from the set-up: chunks at x -992 and 288, each 16 wide, reach
// from -992 to 303, which is 303 + 992 + 1 = 1296 columns, more than the 1000 a page can have.
INSTANTIATE_TEST_SUITE_P(
    BadInput, Refusals,
    testing::Values(
        Refusal{"usage_unknown_command", nullptr, "frobnicate", 2, ""},
        Refusal{"usage_bad_layers", small_set, "render --layers 4", 2, "--layers"},
        Refusal{"usage_bad_scale", small_set, "render --scale 0", 2, "--scale"},
        Refusal{"usage_bad_format", small_set, "export xml", 2, "xml"},
        Refusal{"usage_import_without_files", nullptr, "import", 2, "files"},
        Refusal{"no_map_set", nullptr, "render", 1, "map1.txt is missing"},
        Refusal{"page_not_in_use", small_set, "export tmx --page 3", 1, "page 3 is not in use"},
        Refusal{"render_page_not_in_use", small_set, "render --page 5", 1, "page 5 is not in use"},
        Refusal{"output_directory_missing", small_set, "export tmx -o nowhere/x", 1, "does not exist"},
        Refusal{"render_into_missing_directory", small_set, "render -o nowhere/x.png", 1, "cannot write"},
        Refusal{"interrupted_save_check", pending_journal, "check", 1, interrupted_message},
        Refusal{"interrupted_save_render", pending_journal, "render -o p.png", 1, interrupted_message},
        Refusal{"interrupted_save_export", pending_journal, "export tmx", 1, interrupted_message},
        Refusal{"import_over_a_journal_naming_other_files",
                [](const fs::path& d) {
                    // The set, the map and --force are all in order, so nothing but the journal is
                    // left to refuse.
                    small_set(d);
                    with_map(MapText{})(d);
                    std::ofstream(d / "notes.txt") << "keep me";
                    // Carrying out this entry would delete a file that has nothing to do with the
                    // map set; the snapshot shows that notes.txt is still there.
                    write_journal(d, {{'D', "notes.txt"}});
                },
                "import in.tmx --force", 1, "which is not a file of the map set); nothing was changed"},
        Refusal{"edit_no_map_set", editor_files, "edit", 1, "no map set here: map1.txt is missing"},
        Refusal{"edit_image_missing", [](const fs::path& d) {
                    small_set(d);
                    editor_files(d);
                    // The image goes after both helpers have run, so the map set still names it
                    // and the editor's other files are all present.
                    fs::remove(d / "tiles20.png");
                }, "edit", 1, "the tile-set image \"tiles20.png\" that map1.txt names is missing"},
        Refusal{"edit_journal_not_finished", [](const fs::path& d) {
                    // Everything edit needs is in place, which leaves the journal as the reason to
                    // stop, before any display is asked for.
                    small_set(d);
                    editor_files(d);
                    std::ofstream(d / "notes.txt") << "keep me";
                    write_journal(d, {{'D', "notes.txt"}});
                }, "edit", 1, "which is not a file of the map set); nothing was changed"},
        // Journals that no save writes, or that are not files a save writes: every
        // command refuses them with the same reason and advice, and touches nothing.
        Refusal{"check_journal_deleting_the_map_files", [](const fs::path& d) {
                    small_set(d);
                    // Well formed and naming only files of the set, so neither its shape nor its
                    // names can be what is refused; it is the removal of map1.txt, without which
                    // there is no set.
                    write_journal(d, {{'D', "map1.txt"}, {'D', "map2.txt"}, {'D', "map3.txt"}});
                }, "check", 1, "it removes map1.txt, which no save does); nothing was changed: move it away"},
        Refusal{"edit_journal_deleting_the_map_files", [](const fs::path& d) {
                    small_set(d);
                    editor_files(d);
                    write_journal(d, {{'D', "map1.txt"}, {'D', "map2.txt"}, {'D', "map3.txt"}});
                }, "edit", 1, "it removes map1.txt, which no save does); nothing was changed: move it away"},
        Refusal{"import_over_a_journal_deleting_the_map_files", [](const fs::path& d) {
                    small_set(d);
                    with_map(MapText{})(d);
                    // With --force the import may replace the set, yet it must still not begin by
                    // carrying out a journal that would remove it.
                    write_journal(d, {{'D', "map1.txt"}, {'D', "map2.txt"}, {'D', "map3.txt"}});
                }, "import in.tmx --force", 1, "it removes map1.txt, which no save does); nothing was changed"},
        Refusal{"check_garbage_journal", [](const fs::path& d) {
                    small_set(d);
                    // The last line is the right one, so it is the first line that shows this to
                    // be no journal.
                    std::ofstream(d / ".tarvilo-save") << "not a journal at all\nend\n";
                }, "check", 1, "(it is not a save journal); nothing was changed: move it away"},
        Refusal{"check_journal_that_is_a_link", [](const fs::path& d) {
                    small_set(d);
                    // The link's target is by itself a complete journal without entries. Refusing
                    // it shows that the link is recognised as one and not followed.
                    std::ofstream(d / "elsewhere") << "tarvilo save journal 1\nend\n";
                    fs::create_symlink("elsewhere", d / ".tarvilo-save");
                }, "check", 1, "(it is not a regular file); nothing was changed: move it away"},
        Refusal{"check_journal_that_is_a_fifo", [](const fs::path& d) {
                    // Opening a FIFO that nobody writes to blocks a reader, so this case only
                    // comes to an end when the command looks at the kind of file before opening
                    // it.
                    small_set(d);
                    ::mkfifo((d / ".tarvilo-save").c_str(), 0644);
                }, "check", 1, "(it is not a regular file); nothing was changed: move it away"},
        Refusal{"check_journal_that_is_a_folder", [](const fs::path& d) {
                    small_set(d);
                    // A folder bearing the journal's name gets the same answer as the link and the
                    // FIFO: it is not a regular file.
                    fs::create_directory(d / ".tarvilo-save");
                }, "check", 1, "(it is not a regular file); nothing was changed: move it away"},
        Refusal{"edit_journal_over_64_kb", [](const fs::path& d) {
                    small_set(d);
                    editor_files(d);
                    // 70000 bytes are more than the 65536 of 64 KB, while the first and last lines
                    // are those of a journal, so the size is what the message must speak of.
                    std::ofstream(d / ".tarvilo-save") << "tarvilo save journal 1\n" << std::string(70000, 'R') << "end\n";
                }, "edit", 1, "larger than any save's journal"},
        // The sheet an import composes is a file of the set: a set that cannot
        // be replaced (map2.txt a folder) keeps the old sheet with the old map files.
        Refusal{"import_sheet_and_set_are_one_replacement", [](const fs::path& d) {
                    small_set(d);
                    // The top bit of a gid flips its tile sideways. The editor's cells have no
                    // flips, so the import has to compose a sheet with the flipped tile added,
                    // in-tiles.png after in.tmx, and this sheet is what must not be replaced
                    // alone.
                    with_map(map_text([](MapText& m) { m.first_gid = 0x80000001u; }))(d);
                    std::ofstream(d / "in-tiles.png") << "the old sheet";
                    fs::remove(d / "map2.txt");
                    // A folder cannot be replaced by a map file, so the save fails after the sheet
                    // was composed. The unchanged snapshot then shows that both the old sheet and
                    // the old map files were kept.
                    fs::create_directory(d / "map2.txt");
                }, "import in.tmx --force", 1,
                "the map set could not be saved (map2.txt is not a regular file); the old one is kept, with its tile-set"},
        Refusal{"edit_no_display", [](const fs::path& d) {
                    // Map set, image and editor files are complete and run_shell takes DISPLAY
                    // away, so the missing display is the only thing that can stop edit.
                    small_set(d);
                    editor_files(d);
                }, "edit", 1, "is the X display reachable?"},
        Refusal{"import_over_a_map_set", [](const fs::path& d) {
                    // The same set-up as in ForceReplacesAnExistingMapSet, where --force is given
                    // and the import goes through.
                    small_set(d);
                    with_map(MapText{})(d);
                }, "import in.tmx", 1, "add --force"},
        Refusal{"import_isometric", with_map(map_text([](MapText& m) { m.orientation = "isometric"; })), "import in.tmx", 1,
                "in.tmx: the map is isometric"},
        Refusal{"import_infinite_beyond_a_page", with_infinite_map({{{-992, 0}, ""}, {{288, 0}, ""}}), "import in.tmx", 1,
                "in.tmx: an infinite map whose chosen layers' tiles span 1296 x 16 cells, from (-992, 0) to (303, 15), "
                "larger than the grid: the editor holds 200 rows of up to 1000 columns, or up to 1000 rows of at most "
                "200 columns; import a part of it with --region COL,ROW,WIDTH,HEIGHT"},
        Refusal{"import_infinite_region_beside_its_tiles", with_infinite_map({{{-16, 0}, ""}}), "import in.tmx --region 0,0,5,5", 1,
                "in.tmx: the region 0,0,5,5 lies outside the map: its chosen layers hold no tile there; give a "
                "--region that meets them"},
        Refusal{"import_region_reaching_outside", with_map(MapText{}), "import in.tmx --region 2,0,4,3", 1,
                "in.tmx: the region 2,0,4,3 reaches outside the map, whose cells run from (0, 0) to (3, 2); give a "
                "--region inside it"},
        Refusal{"import_region_beyond_the_grid", with_map(MapText{}), "import in.tmx --region 0,0,300,300", 2,
                "--region 0,0,300,300: a part of 300 x 300 cells, which the grid cannot take"},
        Refusal{"import_infinite_chunk_gid_beyond", with_infinite_map({{{-16, 0}, ""}, {{0, 16}, chunk_with(3, 1, "33")}}),
                "import in.tmx", 1, "layer \"a\", row 17, column 3: gid 33 lies outside the tileset \"t\", whose image holds 32 tiles"},
        Refusal{"import_hexagonal_flag", with_map(map_text([](MapText& m) { m.first_gid = 0x10000003u; })), "import in.tmx", 1,
                "layer \"a\", row 0, column 0: a tile turned by the hexagonal rotation flag"},
        Refusal{"import_gid_beyond", with_map(map_text([](MapText& m) { m.first_gid = 40; })), "import in.tmx", 1,
                "gid 40 lies outside the tileset \"t\", whose image holds 32 tiles; give the tile-set the image the map was made with"},
        // A tile-set whose file declares more tiles than its image holds: the image counts.
        Refusal{"import_gid_beyond_an_image_smaller_than_declared",
                with_map(map_text([](MapText& m) { m.tilecount = 64; m.first_gid = 40; })), "import in.tmx", 1,
                "row 0, column 0: gid 40 lies outside the tileset \"t\", whose image holds 32 tiles (its file declares 64)"},
        Refusal{"import_gid_of_seven_digits", with_map(map_text([](MapText& m) { m.csv = "2,2,2,2,\n2,2,1234567,2,\n2,2,2,2"; })), "import in.tmx", 1,
                "row 1, column 2: gid 1234567 lies outside the tileset"},
        Refusal{"import_gid_of_nine_digits", with_map(map_text([](MapText& m) { m.csv = "2,2,2,2,2,2,2,2,2,2,2,268435455"; })), "import in.tmx", 1,
                "row 2, column 3: gid 268435455 lies outside the tileset"},
        Refusal{"import_csv_not_numbers", with_map(map_text([](MapText& m) { m.csv = "2,2,2,2,2,2,2,2,2,12x,2,2"; })), "import in.tmx", 1,
                "layer \"a\": the CSV data holds something other than tile numbers"},
        Refusal{"import_csv_gid_beyond_32_bits", with_map(map_text([](MapText& m) { m.csv = "2,2,2,2,2,2,4294967296,2,2,2,2,2"; })), "import in.tmx", 1,
                "layer \"a\": the CSV data holds something other than tile numbers"},
        Refusal{"import_csv_short", with_map(map_text([](MapText& m) { m.csv = "2,2,2,\n2,2"; })), "import in.tmx", 1,
                "layer \"a\": the data holds 5 cells, the map has 12"},
        Refusal{"import_small_tiles", with_map(map_text([](MapText& m) { m.tile = 7; })), "import in.tmx", 1,
                "tiles of 7 x 7 are too small; the editor holds tiles of 8 pixels and more on a side"},
        Refusal{"import_tiles_beyond_image", with_map(map_text([](MapText& m) { m.tile = 200; })), "import in.tmx", 1,
                "larger than the tile-set image (256 x 128)"},
        Refusal{"import_too_wide", with_map(map_text([](MapText& m) { m.width = 1001; })), "import in.tmx", 1,
                "a map of 1001 x 3 tiles, larger than the grid: the editor holds 200 rows of up to 1000 columns, or up "
                "to 1000 rows of at most 200 columns; import a part of it with --region COL,ROW,WIDTH,HEIGHT"},
        Refusal{"import_wide_and_tall", with_map(map_text([](MapText& m) { m.width = 201; m.height = 201; })), "import in.tmx", 1,
                "a map of 201 x 201 tiles, larger than the grid"},
        Refusal{"import_four_layers", with_map(map_text([](MapText& m) { m.extra_layers = more_layers(3); })), "import in.tmx", 1,
                "4 tile layers (\"a\", \"extra0\", \"extra1\", \"extra2\"); the editor has three"},
        Refusal{"import_unknown_layer", with_map(map_text([](MapText& m) { m.extra_layers = more_layers(3); })), "import in.tmx --layers a,b,c", 1,
                "no tile layer is named \"b\""},
        Refusal{"import_missing_image", with_map(map_text([](MapText& m) { m.image = "gone.png"; })), "import in.tmx", 1, "is missing"},
        Refusal{"import_undecodable_image_of_other_format", [](const fs::path& d) {
                    // The flipped gid asks for a composed sheet, for which the image's pixels are
                    // needed. The file made below has the signature of a GIF and nothing after it.
                    with_map(map_text([](MapText& m) { m.image = "tiles.gif"; m.first_gid = 0x80000001u; }))(d);
                    std::ofstream(d / "tiles.gif") << "GIF89a";
                }, "import in.tmx", 1, "tiles.gif\" cannot be decoded"},
        Refusal{"import_missing_tsx_named_with_its_map", [](const fs::path& d) {
                    std::string text = import_map(MapText{});
                    // The 10 is the length of "</tileset>", so the span from `from` to `to` takes
                    // in the whole inline tile-set, which is then replaced by a reference to a
                    // file that does not exist.
                    std::size_t from = text.find(" <tileset"), to = text.find("</tileset>") + 10;
                    std::ofstream(d / "in.tmx") << text.replace(from, to - from, " <tileset firstgid=\"1\" source=\"gone.tsx\"/>");
                }, "import in.tmx", 1, "in.tmx: the tileset file \"gone.tsx\" it names is missing"},
        Refusal{"import_collection_with_an_odd_image", [](const fs::path& d) {
                    copy_sample("tiles20.png", d);
                    copy_sample("tiles32.bmp", d);
                    std::string text = import_map(MapText{});
                    std::size_t from = text.find(" <tileset"), to = text.find("</tileset>") + 10;
                    // A collection gives each tile its own image. The first is declared as 32 x
                    // 32, while the second has no declared size, so the 320 x 160 in the message
                    // can only come from the file itself.
                    std::ofstream(d / "in.tmx") << text.replace(from, to - from,
                        " <tileset firstgid=\"1\" name=\"pics\" tilewidth=\"32\" tileheight=\"32\">"
                        "<tile id=\"0\"><image source=\"tiles32.bmp\" width=\"32\" height=\"32\"/></tile>"
                        "<tile id=\"1\"><image source=\"tiles20.png\"/></tile></tileset>");
                }, "import in.tmx", 1, "its image \"tiles20.png\" is 320 x 160, not the map's 32 x 32"},
        // A column of 2048 tiles fills the sheet's height; one flipped tile more passes it.
        Refusal{"import_sheet_beyond_the_editors_limit", [](const fs::path& d) {
                    Picture tall;
                    // At 8 px this is one column of 16384 / 8 = 2048 tiles. The flipped first cell
                    // adds the 2049th, one more than the sheet can hold in a column.
                    tall.width = 8;
                    tall.height = 16384;
                    tall.pixels.assign(8 * 16384, pack_rgba(10, 20, 30, 255));
                    save_png((d / "tall.png").string(), tall);
                    std::string text = import_map(map_text([](MapText& m) {
                        m.tile = 8;
                        m.first_gid = 0x80000001u;
                        m.image = "tall.png";
                    }));
                    // The image's declared size is 24 characters long and is replaced by the size
                    // of the picture just saved, so that the two agree and the limit of the sheet
                    // is what the import runs into.
                    std::size_t at = text.find("width=\"256\" height=\"128\"");
                    std::ofstream(d / "in.tmx") << text.replace(at, 24, "width=\"8\" height=\"16384\"");
                }, "import in.tmx", 1, "the tile-set would hold 2049 tiles of 8 x 8"},
        Refusal{"import_sheet_name_taken", [](const fs::path& d) {
                    // Gid 1 flipped top to bottom, again a tile the image does not hold, so the
                    // import wants to write in-tiles.png.
                    with_map(map_text([](MapText& m) { m.first_gid = 0x40000001u; }))(d);
                    // There is no map set in this folder: the sheet's name alone being taken is
                    // enough to ask for --force.
                    std::ofstream(d / "in-tiles.png") << "mine";
                }, "import in.tmx", 1, "\"in-tiles.png\" this import writes is here already; add --force to replace it"},
        Refusal{"import_sizes_differ",
                [](const fs::path& d) {
                    with_map(MapText{})(d);
                    // Both maps are sound by themselves; they differ in width, 4 against 5, and
                    // all pages of a map set share one size.
                    with_map(map_text([](MapText& m) { m.width = 5; }), "two.tmx")(d);
                },
                "import in.tmx two.tmx", 1, "two.tmx: its sizes differ from those of"},
        // The files are read ahead on other threads; the refusal still names the
        // first bad file, not the one whose reading failed first.
        Refusal{"import_names_the_first_bad_file",
                [](const fs::path& d) {
                    with_map(MapText{})(d);
                    with_map(map_text([](MapText& m) { m.width = 5; }), "two.tmx")(d);
                    // Cut off after its first tag, this file fails as soon as it is parsed,
                    // whereas the fault of two.tmx only shows when it is compared with in.tmx.
                    std::ofstream(d / "three.tmx") << "<map";
                },
                "import in.tmx two.tmx three.tmx", 1, "two.tmx: its sizes differ from those of"},
        Refusal{"import_not_xml", [](const fs::path& d) { std::ofstream(d / "in.tmx") << "<map"; }, "import in.tmx", 1,
                "not well-formed XML"},
        Refusal{"import_image_name_taken",
                [](const fs::path& d) {
                    fs::create_directory(d / "art");
                    copy_sample("tiles32.bmp", d / "art");
                    // The map's image lies in art and would be copied beside the map set, where a
                    // file of the same name but other content already is.
                    std::ofstream(d / "tiles32.bmp") << "another picture";
                    std::ofstream(d / "in.tmx") << import_map(map_text([](MapText& m) { m.image = "art/tiles32.bmp"; }));
                },
                "import in.tmx", 1, "a different \"tiles32.bmp\" is here already"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(CliImport, LayersPicksThreeByNameAndSkipsObjectLayers) {
    TempDir dir;
    MapText m;
    // Together with layer "a" this makes three tile layers, just what the editor takes. The object
    // group has no tiles and must not count as a fourth.
    m.extra_layers = more_layers(2) + " <objectgroup id=\"7\" name=\"things\"/>\n";
    with_map(m)(dir.path());
    // The order after --layers is the order in the editor: extra1 becomes layer 1, a layer 2 and
    // extra0 layer 3, although the file has them as a, extra0, extra1.
    Result r = run_tarvilo(dir.path(), "import in.tmx --layers extra1,a,extra0");
    ASSERT_EQ(r.status, 0) << r.err;
    // What was passed over is told at the end of the summary line, with its number.
    EXPECT_NE(r.err.find("; 1 object layer\n"), std::string::npos) << r.err;
    MapSize size;
    std::string tileset;
    Cells got = read_cells(dir.path(), size, tileset);
    ASSERT_EQ(size.pages, 1);
    EXPECT_EQ(got[0][0][0][0], 3);  // layer extra1: gid 4 first, then gid 1
    EXPECT_EQ(got[0][0][2][3], 0);
    EXPECT_EQ(got[1][0][0][0], 0);  // layer a: gid 1 first, then gid 2
    EXPECT_EQ(got[1][0][0][1], 1);
    EXPECT_EQ(got[2][0][0][0], 2);  // layer extra0: gid 3 first
}

// A tile-set is cut from its image as it is; a note says so only when its
// file declares other tiles (older files declare nothing).
TEST(CliImport, StaleTileSetNotedOnlyWhenItsFileSaysOtherwise) {
    const struct {
        std::string declared, note;
    } cases[] = {
        {"tilecount=\"32\" columns=\"8\"", ""},
        {"", ""},
        {"tilecount=\"16\" columns=\"8\"", "tileset \"t\" declares 16 tiles, its image holds 32: the tiles are cut"},
        {"tilecount=\"8\" columns=\"4\"",
         "tileset \"t\" declares 8 tiles, its image holds 32: the tiles are cut from the image "
         "as it is, 8 to a row (not 4)"},
        {"tilecount=\"32\" columns=\"4\"", "tileset \"t\" declares 4 columns, its image holds 8: the tiles are cut"},
    };
    // Each entry replaces the attributes import_map writes by its own. Whatever the file declares,
    // the import must succeed and give the same cells; only the note may differ.
    for (const auto& c : cases) {
        TempDir dir;
        // Gid 20 in the first cell and gid 32 in the last: both lie within the image's 32 tiles,
        // but beyond the 16 or 8 that some of the entries declare.
        std::string text = import_map(map_text([](MapText& m) { m.csv = "20,2,2,2,2,2,2,2,2,2,2,32"; }));
        const std::string as_made = "tilecount=\"32\" columns=\"8\"";
        text.replace(text.find(as_made), as_made.size(), c.declared);
        // With no tile count declared the image's size is taken out too, a span of 25 characters
        // with its leading blank, so the file declares nothing its image could contradict.
        if (c.declared.empty()) text.replace(text.find(" width=\"256\" height=\"128\""), 25, "");
        copy_sample("tiles32.bmp", dir.path());
        std::ofstream(dir / "in.tmx") << text;
        Result r = run_tarvilo(dir.path(), "import in.tmx");
        ASSERT_EQ(r.status, 0) << c.declared << ": " << r.err;
        // An entry without a note must bring no word of "declares" at all; the others must have
        // their note right after the map's name.
        if (c.note.empty())
            EXPECT_EQ(r.err.find("declares"), std::string::npos) << c.declared << ": " << r.err;
        else
            EXPECT_NE(r.err.find("in.tmx: " + c.note), std::string::npos) << c.declared << ": " << r.err;
        MapSize size;
        std::string tileset;
        Cells got = read_cells(dir.path(), size, tileset);
        EXPECT_EQ(got[0][0][0][0], 19) << c.declared;  // gid 20: the image's tile 19, wherever the file says it ends
        EXPECT_EQ(got[0][0][2][3], 31) << c.declared;
    }
}

// A region takes its part of the map, and the data is read no further than
// its last row: what follows may be broken.
TEST(CliImport, RegionTakesItsPartAndStopsAfterItsLastRow) {
    TempDir dir;
    // Two sound rows and a third that starts with "12x". Any import that reads row 2 must fail,
    // and one that stops after row 1 must not.
    with_map(map_text([](MapText& m) { m.csv = "2,3,4,5,\n6,7,8,9,\n12x,2,2,2"; }))(dir.path());
    Result whole = run_tarvilo(dir.path(), "import in.tmx");
    ASSERT_EQ(whole.status, 1) << whole.err;
    EXPECT_NE(whole.err.find("the CSV data holds something other than tile numbers"), std::string::npos) << whole.err;
    // Columns 1 to 3 of rows 0 and 1. Row 0 holds the gids 2, 3, 4, 5 and gives 3, 4, 5, which are
    // the tiles 2, 3, 4. No --force is needed, as the refused import before it wrote nothing.
    Result r = run_tarvilo(dir.path(), "import in.tmx --region 1,0,3,2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("in.tmx: the region 1,0,3,2: the map's cell (1, 0) is the editor's (0, 0)"), std::string::npos)
        << r.err;
    MapSize size;
    std::string tileset;
    Cells got = read_cells(dir.path(), size, tileset);
    EXPECT_EQ(size.map_cols, 3);
    EXPECT_EQ(size.map_rows, 2);
    EXPECT_EQ(got[0][0][0], (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(got[0][0][1], (std::vector<std::int32_t>{6, 7, 8}));

    // Every map named gives the same part, whatever its own size.
    with_map(map_text([](MapText& m) {
                 m.width = 6;
                 m.csv = "9,9,9,9,9,9,\n11,12,13,14,15,16,\n17,18,19,20,21,22";
             }),
             "two.tmx")(dir.path());
    // A set is here by now, hence --force. Its cells are read back only after the next import,
    // which replaces it.
    Result two = run_tarvilo(dir.path(), "import --force in.tmx two.tmx --region 1,1,3,2");
    ASSERT_EQ(two.status, 1) << two.err;  // row 2 of in.tmx is in the region now
    EXPECT_NE(two.err.find("in.tmx: layer \"a\": the CSV data holds something other than tile numbers"),
              std::string::npos)
        << two.err;
    // two.tmx now comes first and becomes page 1: from its row 1 the gids 12, 13, 14 give tiles
    // 11, 12, 13. Page 2 is the part of in.tmx that was imported alone before. The maps are 6 and
    // 4 columns wide; only the region must have one size.
    two = run_tarvilo(dir.path(), "import --force two.tmx in.tmx --region 1,0,3,2");
    ASSERT_EQ(two.status, 0) << two.err;
    got = read_cells(dir.path(), size, tileset);
    ASSERT_EQ(size.pages, 2);
    EXPECT_EQ(size.map_cols, 3);
    EXPECT_EQ(got[0][0][0], (std::vector<std::int32_t>{8, 8, 8}));
    EXPECT_EQ(got[0][0][1], (std::vector<std::int32_t>{11, 12, 13}));
    EXPECT_EQ(got[0][1][1], (std::vector<std::int32_t>{6, 7, 8}));
}

// An infinite map: the blocks that hold tiles become the page, placed as the
// note says; with a region, chunks outside it are not even decoded.
TEST(CliImport, InfiniteMapTakesTheBoxOfItsTiles) {
    TempDir dir;
    // An "x" and 510 commas: no cell of it is a number, so decoding this chunk must fail whenever
    // it is tried.
    std::string broken(255 * 2, ',');
    broken.insert(0, "x");
    // Chunks at (-16, 16) and (0, 0) are sound, and the broken one lies at (64, 0), apart from
    // both. The first two lie inside the region used below and the third to the right of it.
    with_infinite_map({{{-16, 16}, chunk_with(2, 3, "5")}, {{0, 0}, chunk_with(15, 15, "7")}, {{64, 0}, broken}})(
        dir.path());
    Result whole = run_tarvilo(dir.path(), "import in.tmx");
    ASSERT_EQ(whole.status, 1) << whole.err;
    EXPECT_NE(whole.err.find("chunk at (64, 0)"), std::string::npos) << whole.err;
    // Map columns -16 to 15 and rows 0 to 31, a square of two by two chunks of which only two
    // exist. Map cell (-14, 19), which is (2, 3) of the lower left chunk, becomes column 2 of row
    // 19.
    Result r = run_tarvilo(dir.path(), "import in.tmx --region -16,0,32,32");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the region -16,0,32,32: the map's cell (-16, 0) is the editor's (0, 0)"), std::string::npos)
        << r.err;
    MapSize size;
    std::string tileset;
    Cells got = read_cells(dir.path(), size, tileset);
    ASSERT_EQ(size.map_cols, 32);
    ASSERT_EQ(size.map_rows, 32);
    // Cells no chunk covers are empty, the same as gid 0 would be.
    EXPECT_EQ(got[0][0][0][0], -1);        // no chunk at (-16, 0)
    EXPECT_EQ(got[0][0][16 + 3][2], 4);    // gid 5 at (2, 3) of the chunk at (-16, 16)
    EXPECT_EQ(got[0][0][16 + 3][3], 1);    // gid 2 beside it
    EXPECT_EQ(got[0][0][15][16 + 15], 6);  // gid 7 at (15, 15) of the chunk at (0, 0)
    EXPECT_EQ(got[0][0][16][16], -1);      // nor any at (0, 16)
}

// A JSON infinite map with its chunks as lists: a chunk with no tile adds nothing to the page.
TEST(CliImport, InfiniteJsonMapOfListedChunks) {
    TempDir dir;
    copy_sample("tiles32.bmp", dir.path());
    // One chunk as a JSON object: `gid` at cell number `at` and `others` in the remaining 255.
    // With others 0 the chunk holds a single tile, and with both 0 none at all.
    auto chunk = [](int x, int y, int at, int gid, int others) {
        std::string data;
        for (int i = 0; i < 256; ++i) data += (i ? "," : "") + std::to_string(i == at ? gid : others);
        return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
               ",\"width\":16,\"height\":16,\"data\":[" + data + "]}";
    };
    std::ofstream(dir / "in.tmj")
        << "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":16,\"height\":16,\"tilewidth\":32,"
           "\"tileheight\":32,\"infinite\":true,\"tilesets\":[{\"firstgid\":1,\"name\":\"t\",\"tilewidth\":32,"
           "\"tileheight\":32,\"tilecount\":32,\"columns\":8,\"image\":\"tiles32.bmp\",\"imagewidth\":256,"
           "\"imageheight\":128}],\"layers\":[{\"type\":\"tilelayer\",\"name\":\"a\",\"chunks\":["
        << chunk(-32, -16, 3 * 16 + 2, 5, 2) << "," << chunk(0, 0, 0, 7, 0) << "," << chunk(100, 100, 0, 0, 0)
        << "]}]}";
    // The chunk at (100, 100) is all zeros. If it counted, the page would have to reach from
    // column -32 to 115 instead of to 15.
    Result r = run_tarvilo(dir.path(), "import in.tmj");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("in.tmj: an infinite map: the map's cell (-32, -16) is the editor's (0, 0)"),
              std::string::npos)
        << r.err;
    MapSize size;
    std::string tileset;
    Cells got = read_cells(dir.path(), size, tileset);
    // From -32 to 15 are 48 columns and from -16 to 15 are 32 rows. The chunk at (0, 0) counts
    // with its full 16 x 16 cells, though it holds a tile in its corner only.
    ASSERT_EQ(size.map_cols, 48);
    ASSERT_EQ(size.map_rows, 32);
    EXPECT_EQ(got[0][0][3][2], 4);    // gid 5 at (2, 3) of the chunk at (-32, -16)
    EXPECT_EQ(got[0][0][0][0], 1);    // gid 2 around it
    EXPECT_EQ(got[0][0][0][16], -1);  // no chunk at (-16, -16)
    EXPECT_EQ(got[0][0][16][32], 6);  // gid 7 at (0, 0)
}

// Tiles of 8 and 16 pixels, the sizes most tile art is drawn at, import as they are.
TEST(CliImport, SmallTilesFromEightPixelsUp) {
    // 8 px is the smallest side the import takes; the refusal "import_small_tiles" has 7.
    for (int tile : {8, 16}) {
        TempDir dir;
        MapText m;
        // import_map goes on declaring 32 tiles in 8 columns, although the image holds more at
        // these sizes. The import goes by the image, and gids 1 and 2 are the first two tiles
        // either way.
        m.tile = tile;
        with_map(m)(dir.path());
        Result r = run_tarvilo(dir.path(), "import in.tmx");
        ASSERT_EQ(r.status, 0) << tile << ": " << r.err;
        MapSize size;
        std::string tileset;
        Cells got = read_cells(dir.path(), size, tileset);
        EXPECT_EQ(size.tile_width, tile);
        EXPECT_EQ(size.tile_height, tile);
        EXPECT_EQ(got[0][0][0][0], 0);  // gid 1 first, then gid 2
        EXPECT_EQ(got[0][0][2][3], 1);
        // What was imported must also satisfy the other commands: check finds no fault, and the
        // export carries the tile size on.
        EXPECT_EQ(run_tarvilo(dir.path(), "check").status, 0) << tile;
        ASSERT_EQ(run_tarvilo(dir.path(), "export tmx -o out").status, 0) << tile;
        const std::string exported = file_text(dir / "out-page-01.tmx");
        EXPECT_NE(exported.find("tilewidth=\"" + std::to_string(tile) + "\""), std::string::npos) << exported;
    }
}

// Flipped tiles become tiles of their own after all plain ones, numbered in
// the order first met (page, layer, row, column), drawn as the peer draws the
// flags; a second tile-set of the grid's size follows the first in the sheet.
TEST(CliImport, FlippedTilesAndSecondSetComposeOneSheet) {
    TempDir dir;
    copy_sample("tiles32.bmp", dir.path());
    // The second set gets the same pixels under another name, so a tile of it can be compared with
    // the first set's image at the end.
    fs::copy_file(dir / "tiles32.bmp", dir / "copy.bmp");
    // The first set has 32 tiles from gid 1 on, so the second begins at gid 33. It declares no
    // tile count, which leaves that to its image.
    const std::string second =
        " <tileset firstgid=\"33\" name=\"again\" tilewidth=\"32\" tileheight=\"32\">\n"
        "  <image source=\"copy.bmp\" width=\"256\" height=\"128\"/>\n </tileset>\n";
    auto map = [&](const std::string& csv, const std::string& extra) {
        std::string text = import_map(map_text([&](MapText& m) {
            m.csv = csv;
            m.extra_layers = extra;
        }));
        // Put before the first layer, the second set follows the first one, and the layers can use
        // gids of both.
        return text.insert(text.find(" <layer"), second);
    };
    // The three highest bits of a TMX gid: flipped horizontally, flipped vertically, and flipped
    // along the diagonal, that is with x and y exchanged. The tile is named by what is left when
    // they are taken off.
    const std::uint32_t h = 0x80000000u, v = 0x40000000u, d = 0x20000000u;
    auto gid = [](std::uint32_t g) { return std::to_string(g); };
    // Page 1 uses gid 34 plain, h 2 and dh 3 on its first layer, and v 1 and again h 2 on its
    // second. The repeat must not make another tile.
    std::ofstream(dir / "one.tmx") << map(
        gid(34) + ",2," + gid(h | 2) + ",1,1,1,1,1,1,1,1," + gid(d | h | 3),
        " <layer id=\"2\" name=\"b\" width=\"4\" height=\"3\"><data encoding=\"csv\">" + gid(v | 1) +
            ",0,0,0,0,0,0,0,0,0,0," + gid(h | 2) + "</data></layer>\n");
    // Page 2 brings back v 1, already known from page 1, and adds v 35, a flipped tile of the
    // second set. The numbering therefore has to run on across the maps.
    std::ofstream(dir / "two.tmx") << map(gid(v | 1) + "," + gid(v | 35) + ",1,1,1,1,1,1,1,1,1,1", "");
    Result r = run_tarvilo(dir.path(), "import one.tmx two.tmx");
    ASSERT_EQ(r.status, 0) << r.err;
    MapSize size;
    std::string tileset;
    Cells got = read_cells(dir.path(), size, tileset);
    // The sheet is named after the first map of the command, not after either image.
    EXPECT_EQ(tileset, "one-tiles.png");
    for (const char* name : {"txt88.txt", "arialbd.ttf"})
        EXPECT_TRUE(fs::exists(dir / name)) << name << ": the folder is prepared for the editor";
    // Plain tiles: the first set's 32 in rows 0 to 3, the second's 32 in rows 4 to 7.
    EXPECT_EQ(got[0][0][0][0], 33);  // gid 34: tile 1 of the second set
    EXPECT_EQ(got[0][0][0][1], 1);
    // Flipped, first met on page 1: layer 1 (h 2, dh 3), then layer 2 (v 1); page 2: (v 35).
    EXPECT_EQ(got[0][0][0][2], 64);
    EXPECT_EQ(got[0][0][2][3], 65);
    EXPECT_EQ(got[1][0][0][0], 66);
    EXPECT_EQ(got[1][0][2][3], 64);  // h 2 again: the same tile
    EXPECT_EQ(got[0][1][0][0], 66);
    EXPECT_EQ(got[0][1][0][1], 67);
    const Picture sheet = read_png(dir / "one-tiles.png");
    Picture source;
    ASSERT_TRUE(load_picture((dir / "tiles32.bmp").string(), source));
    ASSERT_EQ(sheet.width, 256);
    // The 64 plain tiles fill 8 rows of 8, and the four flipped ones, 64 to 67, begin a ninth.
    ASSERT_EQ(sheet.height, 9 * 32);
    // Pixel (x, y) of a tile in a picture 8 tiles wide: tile 65 is in row 8, column 1, so its top
    // left pixel is at (32, 256).
    auto at = [](const Picture& p, int tile, int x, int y) {
        return p.pixels[static_cast<std::size_t>((tile / 8) * 32 + y) * p.width + (tile % 8) * 32 + x];
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Each line says which source pixel the sheet must show. The exchange of x and y comes
            // before the flip: for dh the sheet's top left pixel is the source's bottom left one
            // (0, 31), a quarter turn clockwise. Tile 40 is 32 + 8, plain tile 8 of the second
            // set.
            ASSERT_EQ(at(sheet, 64, x, y), at(source, 1, 31 - x, y)) << "h: " << x << ", " << y;
            ASSERT_EQ(at(sheet, 65, x, y), at(source, 2, y, 31 - x)) << "dh: " << x << ", " << y;
            ASSERT_EQ(at(sheet, 66, x, y), at(source, 0, x, 31 - y)) << "v: " << x << ", " << y;
            ASSERT_EQ(at(sheet, 40, x, y), at(source, 8, x, y)) << "second set: " << x << ", " << y;
        }
}

// What the examples do not show, each in the map's one note: tint, offsets and
// parallax, a hidden group, the tile offset, a transparent colour other than
// magenta, and magenta pixels in a set that does not say they are transparent.
TEST(CliImport, OneNoteNamesEveryLoss) {
    TempDir dir;
    copy_sample("tiles32.bmp", dir.path());  // its magenta pixels are the mask
    // One layer sits in a hidden group and is left out, one carries a tint and a parallax, and the
    // image layer has no tiles. Layers "a" and "t" remain for the editor.
    std::string text = import_map(map_text([](MapText& m) {
        m.extra_layers =
            " <group name=\"g\" offsetx=\"3\" visible=\"0\"><layer name=\"in\" width=\"4\" height=\"3\">"
            "<data encoding=\"csv\">1,1,1,1,1,1,1,1,1,1,1,1</data></layer></group>\n"
            " <layer name=\"t\" width=\"4\" height=\"3\" tintcolor=\"#ff0000\" parallaxx=\"0.5\">"
            "<data encoding=\"csv\">2,2,2,2,2,2,2,2,2,2,2,2</data></layer>\n"
            " <imagelayer name=\"sky\"/>\n";
    }));
    // The trailing blank makes the search meet the tile-set's "<image " and not "<imagelayer". The
    // tile offset is put before it, and the image gets a transparent colour that is not the
    // editor's magenta.
    text.replace(text.find("<image "), 7, "<tileoffset x=\"2\" y=\"-4\"/><image trans=\"00ff00\" ");
    std::ofstream(dir / "in.tmx") << text;
    Result r = run_tarvilo(dir.path(), "import in.tmx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("in.tmx: not kept: the tint of 1 layer or group; 1 hidden layer or group (left out"),
              std::string::npos)
        << r.err;
    for (const char* part :
         {"the offset or parallax of 1 layer or group", "the tile offset (2, -4) of tileset \"t\"",
          "the transparent colour #00ff00 of tileset \"t\"", " magenta pixels of tileset \"t\"", "1 image layer"})
        EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    // Two line ends: all the losses share the first line, and the summary is the second.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << "one note, then the summary:\n" << r.err;
    MapSize size;
    std::string tileset;
    read_cells(dir.path(), size, tileset);
    // None of these losses needs a composed sheet, so the map set goes on using the image itself.
    EXPECT_EQ(tileset, "tiles32.bmp");
}

TEST(CliImport, ForceReplacesAnExistingMapSet) {
    TempDir dir;
    // The old set names tiles20.png and is 5 columns wide; the new one must show tiles32.bmp and
    // 4, so neither value can be left over from before.
    small_set(dir.path());
    with_map(MapText{})(dir.path());
    Result r = run_tarvilo(dir.path(), "import in.tmx --force");
    ASSERT_EQ(r.status, 0) << r.err;
    MapSize size;
    std::string tileset;
    read_cells(dir.path(), size, tileset);
    EXPECT_EQ(tileset, "tiles32.bmp");
    EXPECT_EQ(size.map_cols, 4);
}

// ---- interrupted saves ----

// Temporaries a save left without a complete journal mean the old set was
// never touched: the commands that only read go on, and leave them be.
TEST(CliInterruptedSave, LeftoversWithoutAJournalDoNotStopTheReadingCommands) {
    // The three commands that read a set without changing it, each in a fresh directory so that
    // the files one leaves cannot help the next.
    for (std::string args : {"check", "render -o p.png", "export csv -o out"}) {
        TempDir dir;
        small_set(dir.path());
        std::ofstream(dir / "map1.txt.saving") << "half";
        // The journal breaks off inside its first entry and has no "end" line. Renaming only
        // starts once the journal is complete, so the map files are still the old, whole set.
        std::ofstream(dir / ".tarvilo-save") << "tarvilo save journal 1\nR";  // cut short: no rename made
        Result r = run_tarvilo(dir.path(), args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        // The temporary and the broken journal must both still be there: a reading command does
        // not tidy up after a save.
        EXPECT_EQ(file_text(dir / "map1.txt.saving"), "half") << args;
        EXPECT_TRUE(fs::exists(dir / ".tarvilo-save")) << args;
    }
}

// Import completes the interrupted save before anything else; the completed
// set is then a set like any other, which only --force replaces.
TEST(CliInterruptedSave, ImportCompletesTheSaveFirst) {
    TempDir dir, other;
    small_set(dir.path());
    with_map(MapText{})(dir.path());
    copy_sample("tiles20.png", other.path());
    // The new set is saved in a second directory by the editor's own save, so that its map1.txt
    // can serve as the temporary of a save that had written its files but not yet renamed them.
    write_map_set(other.path(), "tiles20.png", MapSize{20, 20, 3, 2, 1}, mixed_cells(9, 4));
    const std::string new_map1 = file_text(other / "map1.txt");
    fs::copy_file(other / "map1.txt", dir / "map1.txt.saving");
    // The same two removals that are refused when map1.txt is removed with them are in order here,
    // because map1.txt is replaced and the set goes on existing.
    write_journal(dir.path(), {{'R', "map1.txt"}, {'D', "map2.txt"}, {'D', "map3.txt"}});

    // Two things happen in one run: the old save is completed, and then the import is refused
    // because a set is here. So the status is 1 although the directory has changed.
    Result refused = run_tarvilo(dir.path(), "import in.tmx");
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("completed an interrupted save"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("add --force"), std::string::npos) << refused.err;
    EXPECT_EQ(file_text(dir / "map1.txt"), new_map1);
    // Everything the journal listed is done: the two layer files are gone, the temporary has
    // become map1.txt, and the journal went with them, so a later command does not meet it again.
    for (const char* gone : {"map2.txt", "map3.txt", "map1.txt.saving", ".tarvilo-save"})
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;

    Result forced = run_tarvilo(dir.path(), "import in.tmx --force");
    ASSERT_EQ(forced.status, 0) << forced.err;
    MapSize size;
    std::string tileset;
    Cells got = read_cells(dir.path(), size, tileset);
    EXPECT_EQ(tileset, "tiles32.bmp");
    EXPECT_EQ(size.map_cols, 4);
    EXPECT_EQ(got[0][0][0][1], 1);  // gid 2
}

// ---- render ----

static void expect_half_is_the_average(const TempDir& dir);

// A picture shrunk by 1/2 is the average of each 2 x 2 block of the full one:
// of a small map, and of a tall one whose bands are shrunk side by side.
TEST(CliRender, ScaleAveragesTheFullPicture) {
    // The tall map has 45 rows of 20 px, 900 lines of pixels. Its cells follow a formula that
    // gives -1 to 38, so empty cells occur as well.
    for (bool tall : {false, true}) {
        TempDir dir;
        if (tall) {
            copy_sample("tiles20.png", dir.path());
            write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 3, 45, 1},
                          [](int layer, int, int row, int col) { return (layer * 7 + row * 3 + col) % 40 - 1; });
        } else {
            small_set(dir.path());
        }
        expect_half_is_the_average(dir);
    }
}

static void expect_half_is_the_average(const TempDir& dir) {
    // Both pictures are drawn with the same options but for the scale, so they can differ only by
    // the shrinking.
    ASSERT_EQ(run_tarvilo(dir.path(), "render --view -o full.png").status, 0);
    Result r = run_tarvilo(dir.path(), "render --view --scale 0.5 -o half.png");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture full = read_png(dir / "full.png"), half = read_png(dir / "half.png");
    ASSERT_EQ(half.width, full.width / 2);
    ASSERT_EQ(half.height, full.height / 2);
    // Four pixels of the full picture stand behind each one of the half. The shifts stop below 24,
    // so the three colours are compared and alpha is not.
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            for (int shift = 0; shift < 24; shift += 8) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += (full.pixels[(2 * y + dy) * full.width + 2 * x + dx] >> shift) & 0xff;
                int got = (half.pixels[y * half.width + x] >> shift) & 0xff;
                // Comparing four times the result with the sum avoids a division and its rounding.
                // A difference of 4 is one level of the average: for a sum of 10, average 2.5,
                // both 2 and 3 pass.
                ASSERT_LE(std::abs(got * 4 - sum), 4) << "(" << x << ", " << y << ")";
            }
}

// Layers chosen alone show only their tiles; empty cells stay transparent.
TEST(CliRender, LayersChooseWhatIsDrawn) {
    TempDir dir;
    copy_sample("tiles20.png", dir.path());
    // Layer 1 has tile 3 in the left cell and layer 2 tile 5 in the right one, and no cell holds
    // both, so each half of the picture answers for one layer.
    write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 2, 1, 1}, [](int layer, int, int, int col) {
        return layer == 2 && col == 1 ? 5 : layer == 1 && col == 0 ? 3 : -1;
    });
    Picture tiles;
    ASSERT_TRUE(load_tileset_picture((dir / "tiles20.png").string(), tiles));
    for (std::string layers : {"1", "2", "1-2"}) {
        ASSERT_EQ(run_tarvilo(dir.path(), "render --layers " + layers + " -o p.png").status, 0);
        Picture p = read_png(dir / "p.png");
        ASSERT_EQ(p.width, 40);
        // "1" must show the left cell only, "2" the right only and "1-2" both. A cell whose layer
        // was not chosen is fully transparent, the pixel value 0.
        bool first = layers != "2", second = layers != "1";
        // pixel (5, 5) of tile 3 and of tile 5
        EXPECT_EQ(p.pixels[5 * 40 + 5], first ? tiles.pixels[5 * tiles.width + 3 * 20 + 5] : 0u) << layers;
        EXPECT_EQ(p.pixels[5 * 40 + 25], second ? tiles.pixels[5 * tiles.width + 5 * 20 + 5] : 0u) << layers;
    }
}

// A picture wider than image tools take whole is written row by row, and of
// a set of several pages only the page asked for is drawn.
TEST(CliRender, AnyWidthPngHoldsAndOnlyThePageAskedFor) {
    TempDir dir;
    copy_sample("tiles20.png", dir.path());
    // 1000 columns of 20 px make 20000 pixels. Page 3 changes with the column while the other
    // pages hold tile 1 everywhere, so a picture of the wrong page would differ at each place
    // looked at.
    write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 1000, 2, 3},
                  [](int, int page, int, int col) { return page == 3 ? col % 7 : 1; });
    Result r = run_tarvilo(dir.path(), "render --page 3 --layers 1 -o wide.png");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture tiles, wide = read_png(dir / "wide.png");
    ASSERT_TRUE(load_tileset_picture((dir / "tiles20.png").string(), tiles));
    ASSERT_EQ(wide.width, 20000);
    ASSERT_EQ(wide.height, 40);
    for (int col : {0, 4, 999})  // pixel (10, 25) of the cell in row 1
        EXPECT_EQ(wide.pixels[25 * 20000 + col * 20 + 10], tiles.pixels[5 * tiles.width + (col % 7) * 20 + 10]) << col;
}

// --view dims the layers as `tarvilo edit` opens the map set: the highest
// chosen layer holding a tile on the page is active, the lowest chosen when
// none does. Seen on cell (0, 0), an empty layer-1 cell: its "?" box is
// (22, 55, 55), dimmed once per layer drawn over it.
TEST(CliRender, ViewDimsAsTheEditorOpensTheMap) {
    // `what` is printed on failure and `options` goes to the command. A tile_layer of 0 matches no
    // layer and so leaves the map empty. `dims` is how often the looked-at cell must have been
    // dimmed.
    struct Case {
        const char* what;
        const char* options;
        int tile_layer,
            tile_page;  // the one cell holding a tile (1, beyond the placeholder): (0, 1) of this layer and page
        int dims;
    };
    const Case cases[] = {
        {"an empty map is seen undimmed", "", 0, 1, 0},
        {"a tile on layer 3 makes it active", "", 3, 1, 2},
        {"a tile on layer 2", "", 2, 1, 1},
        {"a layer left out is not looked at", "--layers 1-2", 3, 1, 0},
        {"only the page drawn counts", "--page 2", 3, 1, 0},
        {"on its own page it does", "--page 2", 3, 2, 2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_map_set(dir.path(), "???", MapSize{20, 20, 2, 1, 2}, [&](int layer, int page, int, int col) {
            return layer == c.tile_layer && page == c.tile_page && col == 1 ? 1 : -1;
        });
        copy_sample("arialbd.ttf", dir.path());
        Result r = run_tarvilo(dir.path(), std::string("render --view ") + c.options + " -o v.png");
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        Picture p = read_png(dir / "v.png");
        int level[3] = {22, 55, 55};
        // One dimming multiplies by 205 / 255, and the 127 rounds to the nearest level: 22 becomes
        // (4510 + 127) / 255 = 18 and 55 becomes 44; a second one gives 14 and 35. Rounding at
        // each step matters, so the steps are repeated rather than combined.
        for (int i = 0; i < c.dims; ++i)
            for (int& v : level) v = (v * 205 + 127) / 255;
        EXPECT_EQ(p.pixels[10 * p.width + 2], pack_rgba(level[0], level[1], level[2], 255)) << c.what;
    }
}

// ---- init ----

TEST(CliInit, CopiesWhatTheEditorNeedsAndKeepsWhatIsThere) {
    TempDir dir;
    // Stands in the directory itself, not in `work`: the first init must copy the genuine file
    // into its new folder, and only the second one meets this file.
    std::ofstream(dir / "txt88.txt") << "mine";
    Result r = run_tarvilo(dir.path(), "init work");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"txt88.txt", "arialbd.ttf", "tiles20.png", "tiles32.bmp", "tiles60.pcx"})
        EXPECT_EQ(file_text(dir / "work" / name), file_text(fs::path(TARVILO_SHARE_STAGE) / name)) << name;
    // Without a folder name init prepares the directory it runs in. It fills in what is missing,
    // leaves the present txt88.txt alone and says so.
    Result again = run_tarvilo(dir.path(), "init");
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(file_text(dir / "txt88.txt"), "mine");
    EXPECT_NE(again.out.find("kept txt88.txt"), std::string::npos) << again.out;
}

// -C DIR before the command word works as the command word's own -C DIR, as completion offers it.
TEST(CliDirectory, BeforeTheCommandWordAsAfterIt) {
    TempDir dir;
    fs::create_directories(dir / "maps");
    write_map_set(dir / "maps", "???", MapSize{20, 20, 3, 2, 1}, [](int, int, int, int) { return -1; });
    // `shows` names the rule an entry stands for and is printed on failure. The entries share one
    // directory and run in this order, so what they create is still there for the checks after the
    // loop.
    struct Case {
        const char* shows;
        std::string args;
        int status;
        std::string err_has;
    } cases[] = {
        {"check in DIR", "-C maps check", 0, ""},
        {"the long form", "--directory maps check", 0, ""},
        {"after the word, as before", "check -C maps", 0, ""},
        {"render in DIR, its output named from where it started", "-C maps render -o page.png", 0, ""},
        {"no map set here without it", "check", 1, ""},
        {"init prepares DIR", "-C fresh init", 0, ""},
        {"init's own DIR inside -C DIR", "-C maps init inner", 0, ""},
        {"a directory that is not there", "-C nowhere check", 2, "nowhere"},
        {"diff takes its paths as given", "-C maps diff a b", 2, "diff takes its paths as given"},
    };
    for (const Case& c : cases) {
        Result r = run_tarvilo(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status) << c.shows << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.shows << "\n" << r.err;
    }
    // The only map set is in maps, so check without -C must say that there is none; the entry with
    // the same command above looks at the status alone.
    EXPECT_NE(run_tarvilo(dir.path(), "check").out.find("no map set here"), std::string::npos);
    // The picture lies where the command was started although the map set came from maps. By
    // contrast init's folder is taken within -C DIR, hence maps/inner below.
    EXPECT_TRUE(fs::exists(dir / "page.png"));
    EXPECT_TRUE(fs::exists(dir / "fresh" / "txt88.txt"));
    EXPECT_TRUE(fs::exists(dir / "maps" / "inner" / "arialbd.ttf"));
}

TEST(CliHelp, HelpAndVersionNeedNoMapSet) {
    TempDir dir;
    // The directory is empty, so a command that looked for a map set before its help option would
    // fail here.
    for (std::string args :
         {"--help", "render --help", "export --help", "import --help", "check --help", "init --help"}) {
        Result r = run_tarvilo(dir.path(), args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << args;
    }
    Result import_help = run_tarvilo(dir.path(), "import --help");
    EXPECT_NE(import_help.out.find("tiles of 8 pixels and more"), std::string::npos) << import_help.out;
    Result v = run_tarvilo(dir.path(), "--version");
    EXPECT_EQ(v.status, 0);
    // rfind with position 0 can only match at the very start, so this asks that the text begins
    // with the program's name.
    EXPECT_EQ(v.out.rfind("tarvilo ", 0), 0u) << v.out;
}

// ---- check: the whole report of each bad map set ----

// A string as a C++ literal, for a message that shows what check printed.
std::string as_literal(const std::string& text) {
    std::string out = "\"";
    // Line breaks, carriage returns, quotes and backslashes are escaped, so the printed text can
    // be compared with, or put in place of, the literals in the table.
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

// Every line check prints, and its summary and status, for map sets spoiled
// one way each. The map set: 3 x 2 cells, 2 pages, tiles20.png (128 tiles),
// cell (layer, row, column) = layer + row + column. map1.txt lines: 1 name,
// 2 sizes, 3 page 1, 4-5 rows, 6 page 2, 7-8 rows; map2.txt and map3.txt:
// 1 page 1, 2-3 rows, 4 page 2, 5-6 rows.
TEST(CheckReport, GivesEachProblemsMessageAndLine) {
    // These helpers return functions that run later, hence the copying captures. `file` is copied
    // as a pointer only, which holds because each call passes a string literal.
    auto edit = [](const char* file, std::string from, std::string to, int nth = 0) {
        return [=](const fs::path& d) { replace_in(d / file, from, to, nth); };
    };
    auto write = [](const char* file, std::string text) {
        return [=](const fs::path& d) { std::ofstream(d / file, std::ios::binary) << text; };
    };
    auto every = [](const char* file, std::string from, std::string to) {
        return [=](const fs::path& d) {
            std::string text = file_text(d / file);
            // The search goes on behind the text just put in, so a replacement that contains
            // `from` itself would not be replaced again without end.
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
            std::ofstream(d / file, std::ios::binary) << text;
        };
    };
    // Goes to standard error, whereas the problems go to standard output: a script can take an
    // empty output for a sound set.
    const std::string ok = "map set ok: 2 pages of 3 x 2 cells, tiles of 20 x 20\n";
    // The problem counts take in the line that sums up the rest. Twelve bad cells give ten lines,
    // one line for the other two and a count of 12 + 1 = 13. With the image smaller than a tile,
    // three files of 13 and the image's own line make 40.
    const struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        int status;
        std::string out, err;
    } cases[] = {
        {"clean", nullptr, 0, "", ok},
        {"crlf_to_lf", every("map1.txt", "\r\n", "\n"), 0, "", ok},
        {"no_map1", [](const fs::path& d) { fs::remove(d / "map1.txt"); }, 1,
         "map1.txt: missing: there is no map set here\n", ""},
        {"size_line_junk", edit("map1.txt", "20 20 3 2 2", "20 x 3 2 2"), 1,
         "map1.txt:2: \"x\" is not a number; Load stops reading map1.txt here\n", ""},
        {"size_line_short",
         write("map1.txt",
               "tiles20.png\r\n"
               "20 20 3\r\n"),
         1, "map1.txt:3: the file ends in the size line, before its map rows\n", ""},
        {"size_line_out_of_range", edit("map1.txt", "20 20 3 2 2", "20 20 3 99999999999 2"), 1,
         "map1.txt:2: \"99999999999\" is out of range; Load stops reading map1.txt here\n", ""},
        {"sizes_out_of_their_ranges", edit("map1.txt", "20 20 3 2 2", "0 5000 0 2000 100"), 1,
         "map1.txt:2: size line: tile width 0 is not in 1..2048\n"
         "map1.txt:2: size line: tile height 5000 is not in 1..2048\n"
         "map1.txt:2: size line: 0 map columns is not in 1..1000\n"
         "map1.txt:2: size line: 2000 map rows is not in 1..1000\n"
         "map1.txt:2: size line: 100 pages is not in 0..99\n",
         ""},
        {"tall_and_wide", edit("map1.txt", "20 20 3 2 2", "20 20 300 300 2"), 1,
         "map1.txt:2: size line: a map of more than 200 rows can have at most 200 columns, not 300\n", ""},
        {"empty_name", edit("map1.txt", "tiles20.png", ""), 1,
         "map1.txt:1: line 1 names no tile-set image (\"???\" stands for none)\n", "1 problem\n"},
        {"missing_image", edit("map1.txt", "tiles20.png", "gone.png"), 1,
         "map1.txt:1: the tile-set image \"gone.png\" is missing\n", "1 problem\n"},
        {"image_smaller_than_a_tile", edit("map1.txt", "20 20 3 2 2", "2000 20 3 2 2"), 1,
         "tiles20.png: the image (320 x 160) is smaller than one tile of 2000 x 20\n"
         "map1.txt:4: tile 1 lies beyond the tile-set's 0 tiles (page 1, row 0, column 0)\n"
         "map1.txt:4: tile 2 lies beyond the tile-set's 0 tiles (page 1, row 0, column 1)\n"
         "map1.txt:4: tile 3 lies beyond the tile-set's 0 tiles (page 1, row 0, column 2)\n"
         "map1.txt:5: tile 2 lies beyond the tile-set's 0 tiles (page 1, row 1, column 0)\n"
         "map1.txt:5: tile 3 lies beyond the tile-set's 0 tiles (page 1, row 1, column 1)\n"
         "map1.txt:5: tile 4 lies beyond the tile-set's 0 tiles (page 1, row 1, column 2)\n"
         "map1.txt:7: tile 1 lies beyond the tile-set's 0 tiles (page 2, row 0, column 0)\n"
         "map1.txt:7: tile 2 lies beyond the tile-set's 0 tiles (page 2, row 0, column 1)\n"
         "map1.txt:7: tile 3 lies beyond the tile-set's 0 tiles (page 2, row 0, column 2)\n"
         "map1.txt:8: tile 2 lies beyond the tile-set's 0 tiles (page 2, row 1, column 0)\n"
         "map1.txt: 2 more cells lie beyond the tile-set's 0 tiles\n"
         "map2.txt:2: tile 2 lies beyond the tile-set's 0 tiles (page 1, row 0, column 0)\n"
         "map2.txt:2: tile 3 lies beyond the tile-set's 0 tiles (page 1, row 0, column 1)\n"
         "map2.txt:2: tile 4 lies beyond the tile-set's 0 tiles (page 1, row 0, column 2)\n"
         "map2.txt:3: tile 3 lies beyond the tile-set's 0 tiles (page 1, row 1, column 0)\n"
         "map2.txt:3: tile 4 lies beyond the tile-set's 0 tiles (page 1, row 1, column 1)\n"
         "map2.txt:3: tile 5 lies beyond the tile-set's 0 tiles (page 1, row 1, column 2)\n"
         "map2.txt:5: tile 2 lies beyond the tile-set's 0 tiles (page 2, row 0, column 0)\n"
         "map2.txt:5: tile 3 lies beyond the tile-set's 0 tiles (page 2, row 0, column 1)\n"
         "map2.txt:5: tile 4 lies beyond the tile-set's 0 tiles (page 2, row 0, column 2)\n"
         "map2.txt:6: tile 3 lies beyond the tile-set's 0 tiles (page 2, row 1, column 0)\n"
         "map2.txt: 2 more cells lie beyond the tile-set's 0 tiles\n"
         "map3.txt:2: tile 3 lies beyond the tile-set's 0 tiles (page 1, row 0, column 0)\n"
         "map3.txt:2: tile 4 lies beyond the tile-set's 0 tiles (page 1, row 0, column 1)\n"
         "map3.txt:2: tile 5 lies beyond the tile-set's 0 tiles (page 1, row 0, column 2)\n"
         "map3.txt:3: tile 4 lies beyond the tile-set's 0 tiles (page 1, row 1, column 0)\n"
         "map3.txt:3: tile 5 lies beyond the tile-set's 0 tiles (page 1, row 1, column 1)\n"
         "map3.txt:3: tile 6 lies beyond the tile-set's 0 tiles (page 1, row 1, column 2)\n"
         "map3.txt:5: tile 3 lies beyond the tile-set's 0 tiles (page 2, row 0, column 0)\n"
         "map3.txt:5: tile 4 lies beyond the tile-set's 0 tiles (page 2, row 0, column 1)\n"
         "map3.txt:5: tile 5 lies beyond the tile-set's 0 tiles (page 2, row 0, column 2)\n"
         "map3.txt:6: tile 4 lies beyond the tile-set's 0 tiles (page 2, row 1, column 0)\n"
         "map3.txt: 2 more cells lie beyond the tile-set's 0 tiles\n",
         "40 problems\n"},
        {"map1_cut_short",
         [](const fs::path& d) {
             // As in short_file above, what remains of the last row is its first cell; here the
             // full report and the summary are compared too.
             std::string text = file_text(d / "map1.txt");
             std::ofstream(d / "map1.txt", std::ios::binary) << text.substr(0, text.size() - 10);
         },
         1, "map1.txt:8: the file ends in page 2 at row 1, column 1, but the size line gives 2 pages of 2 x 3 cells\n",
         "1 problem\n"},
        {"map1_ends_after_sizes",
         write("map1.txt",
               "tiles20.png\r\n"
               "20 20 3 2 2\r\n"),
         1,
         "map1.txt:3: the file ends before the page line of page 1, but the size line gives 2 pages of 2 x 3 cells\n",
         "1 problem\n"},
        {"junk_cell", edit("map2.txt", "  3 ", "  x ", 1), 1,
         "map2.txt:3: \"x\" is not a number; Load stops reading map2.txt here\n", "1 problem\n"},
        {"junk_cell_lf",
         write("map2.txt",
               "1\n"
               "2 3 4\n"
               "3 4 5\n"
               "2\n"
               "2 x 4\n"
               "3 4 5\n"),
         1, "map2.txt:5: \"x\" is not a number; Load stops reading map2.txt here\n", "1 problem\n"},
        {"number_out_of_range", edit("map3.txt", "  5 ", "-99999999999 ", 1), 1,
         "map3.txt:3: \"-99999999999\" is out of range; Load stops reading map3.txt here\n", "1 problem\n"},
        {"not_a_tile", edit("map1.txt", "  1 ", " -5 "), 1,
         "map1.txt:4: -5 is not a tile number (page 1, row 0, column 0)\n", "1 problem\n"},
        {"beyond_tileset", edit("map3.txt", "  5 ", "999 ", 1), 1,
         "map3.txt:3: tile 999 lies beyond the tile-set's 128 tiles (page 1, row 1, column 1)\n", "1 problem\n"},
        {"many_beyond_tileset",
         write("map3.txt",
               "1\r\n"
               "200 200 200 \r\n"
               "200 200 200 \r\n"
               "2\r\n"
               "200 200 200 \r\n"
               "200 200 200 \r\n"),
         1,
         "map3.txt:2: tile 200 lies beyond the tile-set's 128 tiles (page 1, row 0, column 0)\n"
         "map3.txt:2: tile 200 lies beyond the tile-set's 128 tiles (page 1, row 0, column 1)\n"
         "map3.txt:2: tile 200 lies beyond the tile-set's 128 tiles (page 1, row 0, column 2)\n"
         "map3.txt:3: tile 200 lies beyond the tile-set's 128 tiles (page 1, row 1, column 0)\n"
         "map3.txt:3: tile 200 lies beyond the tile-set's 128 tiles (page 1, row 1, column 1)\n"
         "map3.txt:3: tile 200 lies beyond the tile-set's 128 tiles (page 1, row 1, column 2)\n"
         "map3.txt:5: tile 200 lies beyond the tile-set's 128 tiles (page 2, row 0, column 0)\n"
         "map3.txt:5: tile 200 lies beyond the tile-set's 128 tiles (page 2, row 0, column 1)\n"
         "map3.txt:5: tile 200 lies beyond the tile-set's 128 tiles (page 2, row 0, column 2)\n"
         "map3.txt:6: tile 200 lies beyond the tile-set's 128 tiles (page 2, row 1, column 0)\n"
         "map3.txt: 2 more cells lie beyond the tile-set's 128 tiles\n",
         "13 problems\n"},
        {"many_not_tiles",
         write("map2.txt",
               "1\r\n"
               " -9  -9  -9 \r\n"
               " -9  -9  -9 \r\n"
               "2\r\n"
               " -9  -9  -9 \r\n"
               " -9  -9  -9 \r\n"),
         1,
         "map2.txt:2: -9 is not a tile number (page 1, row 0, column 0)\n"
         "map2.txt:2: -9 is not a tile number (page 1, row 0, column 1)\n"
         "map2.txt:2: -9 is not a tile number (page 1, row 0, column 2)\n"
         "map2.txt:3: -9 is not a tile number (page 1, row 1, column 0)\n"
         "map2.txt:3: -9 is not a tile number (page 1, row 1, column 1)\n"
         "map2.txt:3: -9 is not a tile number (page 1, row 1, column 2)\n"
         "map2.txt:5: -9 is not a tile number (page 2, row 0, column 0)\n"
         "map2.txt:5: -9 is not a tile number (page 2, row 0, column 1)\n"
         "map2.txt:5: -9 is not a tile number (page 2, row 0, column 2)\n"
         "map2.txt:6: -9 is not a tile number (page 2, row 1, column 0)\n"
         "map2.txt: 2 more cells hold no tile number\n",
         "13 problems\n"},
        {"page_line_mismatch",
         edit("map1.txt",
              "\r\n"
              "2\r\n",
              "\r\n"
              "7\r\n"),
         1, "map1.txt:6: the page line reads 7 where page 2 begins\n", "1 problem\n"},
        {"layer_file_with_more_pages",
         [](const fs::path& d) {
             std::ofstream(d / "map3.txt", std::ios::app) << "3\r\n"
                                                             "  1   1   1 \r\n"
                                                             "  1   1   1 \r\n";
         },
         1, "map3.txt:7: more follows the 2 pages that map1.txt gives (7 more numbers, about 1 pages)\n",
         "1 problem\n"},
        {"layer_file_with_fewer_pages",
         [](const fs::path& d) {
             std::string text = file_text(d / "map2.txt");
             std::ofstream(d / "map2.txt", std::ios::binary) << text.substr(0, text.find("2\r\n"));
         },
         1,
         "map2.txt:4: the file ends before the page line of page 2, but the size line gives 2 pages of 2 x 3 cells\n",
         "1 problem\n"},
        // Two cases where check now agrees with Load: text that is not a number after
        // the last page (which Load never reads) is counted like more numbers, and
        // a line 1 too long for a tile-set name refuses the file as Load does.
        {"junk_after_the_last_page",
         [](const fs::path& d) { std::ofstream(d / "map2.txt", std::ios::app) << "x 5\r\n"; }, 1,
         "map2.txt:7: more follows the 2 pages that map1.txt gives (2 more numbers, about 1 pages)\n", "1 problem\n"},
        {"name_line_too_long", edit("map1.txt", "tiles20.png", std::string(5000, 'a')), 1,
         "map1.txt:1: line 1 is longer than 4096 bytes; Load refuses the file\n", ""},
        {"empty_layer_file", write("map3.txt", ""), 1,
         "map3.txt:1: the file ends before the page line of page 1, but the size line gives 2 pages of 2 x 3 cells\n",
         "1 problem\n"},
    };
    // A new directory for each entry, because the damage of one must not reach the next.
    for (const Case& c : cases) {
        TempDir dir;
        copy_sample("tiles20.png", dir.path());
        write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 3, 2, 2},
                      [](int layer, int, int row, int col) { return layer + row + col; });
        if (c.spoil) c.spoil(dir.path());
        Result r = run_tarvilo(dir.path(), "check");
        EXPECT_EQ(r.status, c.status) << c.name;
        // Equality, not a search: a line too many, a changed order or a missing summary fails as
        // well. as_literal shows the text as it would stand in the table.
        EXPECT_EQ(r.out, c.out) << c.name << "\n  out " << as_literal(r.out);
        EXPECT_EQ(r.err, c.err) << c.name << "\n  err " << as_literal(r.err);
    }
}

}  // namespace

// A set large enough to be mapped and read three files side by side is
// checked as a small one: each problem with its file and line, files in turn.
TEST(CheckReport, ALargeSetTellsItsProblemsFileByFile) {
    TempDir dir;
    copy_sample("tiles20.png", dir.path());  // 128 tiles
    // A single odd cell per layer, on page 5: -3 in layer 1, 202 in layer 2 and 203 in layer 3.
    // Elsewhere the remainder gives -1 to 127, all of them valid with 128 tiles.
    write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 1000, 200, 6}, [](int layer, int page, int row, int col) {
        if (page == 5 && row == 7 && col == 9) return layer == 1 ? -3 : 200 + layer;
        return (col + row + layer) % 129 - 1;
    });
    // No other cell exceeds 127, so "203 " occurs once in the file. The replacement is as long,
    // which leaves all line positions as they were.
    replace_in(dir / "map3.txt", "203 ", "x   ");  // layer 3 stops reading at its one 203
    Result r = run_tarvilo(dir.path(), "check");
    EXPECT_EQ(r.status, 1);
    // Page 5 starts after 4 pages of 201 lines: its page line is 805 in map2.txt and
    // map3.txt, 807 in map1.txt; row 7 two lines and seven rows on.
    const std::string want =
        "map1.txt:815: -3 is not a tile number (page 5, row 7, column 9)\n"
        "map2.txt:813: tile 202 lies beyond the tile-set's 128 tiles (page 5, row 7, column 9)\n";
    // The report must begin with these two lines: map1.txt before map2.txt, even if the files are
    // read at the same time and another is finished first.
    EXPECT_EQ(r.out.substr(0, want.size()), want) << r.out;
    EXPECT_NE(r.out.find("map3.txt:813: \"x\" is not a number; Load stops reading map3.txt here"), std::string::npos)
        << r.out;
}

// An image whose header holds but whose data does not decode: the cells,
// read while it was decoded, are read again knowing no tile count, so that a
// tile number is not called beyond a tile-set that cannot be read.
TEST(CheckReport, AnImageThatFailsToDecodeIsTheOnlyProblemOfItsTiles) {
    TempDir dir;
    copy_sample("tiles20.png", dir.path());
    // Row 1 of layer 3 holds 999, far beyond 128 tiles. These cells would be reported if the tile
    // count from the image's header were still used.
    write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 3, 2, 2},
                  [](int layer, int, int row, int col) { return layer == 3 && row == 1 ? 999 : layer + row + col; });
    std::string png = file_text(dir / "tiles20.png");
    // The chunk's data starts 4 bytes after the start of its name; 8 leaves the first four data
    // bytes alone as well. The bytes are altered in place, so the file keeps its length and its
    // header can still be read.
    const std::size_t data = png.find("IDAT") + 8;  // every chunk length stays right
    for (std::size_t i = data; i < data + 32; ++i) png[i] ^= 0x5a;
    std::ofstream(dir / "tiles20.png", std::ios::binary) << png;
    // Allegro's PNG loader keeps what it locked when the data fails: that run is not checked for leaks.
    const char* const options = std::getenv("ASAN_OPTIONS");
    // Copied because the setenv that follows may make the pointer from getenv invalid. Afterwards
    // `options` is only asked whether the variable was set at all.
    const std::string kept = options ? options : "";
    ::setenv("ASAN_OPTIONS", (kept + (kept.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    Result r = run_tarvilo(dir.path(), "check");
    // The command inherited the changed environment; the tests that run after this one in the same
    // process must get the earlier value back, or no variable if there was none.
    if (options)
        ::setenv("ASAN_OPTIONS", kept.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
    EXPECT_EQ(r.status, 1);
    // Compared whole, so that a line about any of the 999s would fail the test.
    EXPECT_EQ(r.out, "tiles20.png: the tile-set image cannot be decoded\n");
    EXPECT_EQ(r.err, "1 problem\n");
}
