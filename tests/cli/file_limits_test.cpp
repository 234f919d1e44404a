// A disk that takes only so much, through the real binary: a file size limit
// (prlimit, with SIGXFSZ ignored, so that a write past it fails as on a full
// disk) that the first files of a command fit and a later one does not. The
// command fails naming the cause, and nothing it would have written replaced anything.
#include "cli_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace cli_test;

namespace {

Result run_limited(const fs::path& dir, std::uintmax_t bytes, const std::string& args) {
    return run_shell(dir, "sh -c \"trap '' XFSZ; exec prlimit --fsize=" + std::to_string(bytes) + " " + TARVILO_BINARY +
                              " " + args + "\"");
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A 200 x 100 map whose first cell holds tile 1 flipped, so that import composes a sheet.
std::string flipped_map() {
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" width=\"200\" height=\"100\""
           " tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n <tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\""
           " tileheight=\"32\" tilecount=\"32\" columns=\"8\">\n  <image source=\"tiles32.bmp\" width=\"256\""
           " height=\"128\"/>\n </tileset>\n <layer id=\"1\" name=\"a\" width=\"200\" height=\"100\"><data"
           " encoding=\"csv\">";
    for (int i = 0; i < 200 * 100; ++i) out << (i ? "," : "") << (i == 0 ? 0x80000001u : 2u);
    out << "</data></layer>\n</map>\n";
    return out.str();
}

}  // namespace

// Export writes every file before it puts any in place: the first CSV file
// (layer 1, one digit a cell) fits, the next (empty cells, "-1," each) does not.
TEST(FileLimit, AnExportThatCannotWriteAllItsFilesReplacesNone) {
    TempDir dir;
    copy_sample("tiles20.png", dir.path());
    write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 200, 50, 1},
                  [](int layer, int, int, int) { return layer == 1 ? 1 : -1; });
    write(dir / "tiles20-page-01-layer-1.csv", "old");
    const std::string before = snapshot(dir.path());
    const Result r = run_limited(dir.path(), 25000, "export csv");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("(File too large)"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(dir.path()), before) << "an exported file was put in place, or a temporary stays";
    EXPECT_EQ(file_text(dir / "tiles20-page-01-layer-1.csv"), "old");
}

// Import writes its sheet and the map files as one replacement: with room for
// the sheet but not for map1.txt, the old set and the old sheet stay.
TEST(FileLimit, AnImportWhoseMapFilesDoNotFitKeepsTheOldSheetToo) {
    TempDir probe;
    copy_sample("tiles32.bmp", probe.path());
    write(probe / "in.tmx", flipped_map());
    ASSERT_EQ(run_tarvilo(probe.path(), "import in.tmx").status, 0);
    const std::uintmax_t sheet = fs::file_size(probe / "in-tiles.png"), map1 = fs::file_size(probe / "map1.txt");
    ASSERT_LT(sheet + 4096, map1) << "the case needs a sheet smaller than map1.txt";

    TempDir dir;
    copy_sample("tiles32.bmp", dir.path());
    write(dir / "in.tmx", flipped_map());
    write_map_set(dir.path(), "in-tiles.png", MapSize{32, 32, 4, 3, 1}, [](int, int, int, int) { return 1; });
    write(dir / "in-tiles.png", "the old sheet");
    const std::string before = snapshot(dir.path());
    const Result r = run_limited(dir.path(), (sheet + map1) / 2, "import in.tmx --force");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the map set could not be saved (File too large); the old one is kept, with its tile-set"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(file_text(dir / "in-tiles.png"), "the old sheet");
}
