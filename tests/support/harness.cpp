// Helpers of the frame tests: frame read-back, PNG writing, temporary working
// directories, test tile-sets and common input gestures.
#include "harness.h"

#include <allegro5/allegro_image.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace harness {

// Pixels are kept as packed rows of four bytes, top row first: capture_bitmap fills such a buffer,
// write_png turns one back into an image, and at and alpha probe it behind one shared bounds
// check. Test images are painted in memory bitmaps, so they need no display. While a WorkDir is
// alive the process runs inside its directory, so relative names given to write_tileset land
// there.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A point outside the frame (or any point of a frame never captured) reads as
// no colour at all, so the test that probes it fails instead of crashing.
static bool inside(const Frame& f, int x, int y) {
    // Width and height alone prove nothing: with capture off, show_frame clears rgba but leaves
    // the size set. An 800 x 600 frame needs 1920000 bytes.
    return x >= 0 && y >= 0 && x < f.width && y < f.height &&
           f.rgba.size() >= static_cast<std::size_t>(f.width) * f.height * 4;
}

Rgb Frame::at(int x, int y) const {
    if (!inside(*this, x, y)) return {-1, -1, -1};
    // In a frame 10 wide, point (2, 1) is pixel 12 and starts at byte 48.
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

int Frame::alpha(int x, int y) const {
    if (!inside(*this, x, y)) return -1;
    return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
}

Frame capture_bitmap(ALLEGRO_BITMAP* bitmap) {
    Frame frame;
    frame.width = al_get_bitmap_width(bitmap);
    frame.height = al_get_bitmap_height(bitmap);
    frame.rgba.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
    // This format lays the bytes out as red, green, blue, alpha on any machine, whatever format
    // the bitmap itself has.
    ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    if (!region) throw std::runtime_error("cannot lock a bitmap to read it");
    for (int y = 0; y < frame.height; ++y) {
        // The pitch may be negative or wider than the pixels, so each row is located with signed
        // arithmetic and copied separately.
        const auto* row =
            static_cast<const std::uint8_t*>(region->data) + static_cast<std::ptrdiff_t>(y) * region->pitch;
        std::memcpy(&frame.rgba[static_cast<std::size_t>(y) * frame.width * 4], row, frame.width * 4);
    }
    al_unlock_bitmap(bitmap);
    return frame;
}

static void ensure_allegro() {
    al_install_system(ALLEGRO_VERSION_INT, atexit);
    if (!al_is_image_addon_initialized()) al_init_image_addon();
}

static ALLEGRO_BITMAP* memory_bitmap(int w, int h) {
    ensure_allegro();
    // The flags are shared by later bitmap creations on this thread; without restoring them the
    // program's own bitmaps would become memory bitmaps too.
    int flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
    al_set_new_bitmap_flags(flags);
    return bitmap;
}

bool write_png(const Frame& frame, const fs::path& path) {
    ALLEGRO_BITMAP* bitmap = memory_bitmap(frame.width, frame.height);
    if (!bitmap) return false;
    ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
    for (int y = 0; y < frame.height; ++y) {
        auto* row = static_cast<std::uint8_t*>(region->data) + static_cast<std::ptrdiff_t>(y) * region->pitch;
        std::memcpy(row, &frame.rgba[static_cast<std::size_t>(y) * frame.width * 4], frame.width * 4);
    }
    al_unlock_bitmap(bitmap);
    // The extension of the path picks the file format, and the image addon started by
    // memory_bitmap does the encoding.
    bool ok = al_save_bitmap(path.c_str(), bitmap);
    al_destroy_bitmap(bitmap);
    return ok;
}

// Up, down, up, one poll each, so the program sees both the press and the release.
std::vector<Input> leave_menu() { return {{400, 470, 0, {}, 1}, {400, 470, 1, {}, 1}, {400, 470, 0, {}, 1}}; }

Input hold(int x, int y, int buttons, int polls, std::vector<int> keys) {
    return Input{x, y, buttons, std::move(keys), polls};
}

Input close_window() { return Input{0, 0, 0, {}, 1, true}; }

WorkDir::WorkDir() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "tarvilo-test-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    dir_ = pattern;
    fs::copy_file(fs::path(TARVILO_ASSETS_DIR) / "txt88.txt", dir_ / "txt88.txt");
    fs::copy_file(TARVILO_FONT_FILE, dir_ / "arialbd.ttf");
    // Changed last, so that relative source paths in the copies above still resolve against the
    // old directory.
    fs::current_path(dir_);
}

WorkDir::~WorkDir() {
    std::error_code ignored;
    // The directory is left before it is removed, and the error codes keep the destructor from
    // throwing.
    fs::current_path(previous_, ignored);
    if (!std::getenv("TARVILO_KEEP_TMP")) fs::remove_all(dir_, ignored);
}

void WorkDir::write(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string; use exists to tell the two apart.
std::string WorkDir::read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WorkDir::exists(const std::string& name) const { return fs::exists(dir_ / name); }

// The channels stay within 40-239, 30-229 and 50-249, so no tile has the magenta mask colour. Tile
// 6 gives (62, 176, 168); colours repeat after 200 tiles.
Rgb tile_colour(int n) { return {40 + (n * 37) % 200, 30 + (n * 91) % 200, 50 + (n * 53) % 200}; }

void write_tileset(const std::string& name, int tile_w, int tile_h, int cols, int rows, bool magenta_corner) {
    ALLEGRO_BITMAP* bitmap = memory_bitmap(tile_w * cols, tile_h * rows);
    ALLEGRO_BITMAP* target = al_get_target_bitmap();
    al_set_target_bitmap(bitmap);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Rgb colour = tile_colour(r * cols + c);
            ALLEGRO_COLOR fill = al_map_rgb(colour.r, colour.g, colour.b);
            for (int y = 0; y < tile_h; ++y)
                for (int x = 0; x < tile_w; ++x) {
                    // A 32 x 32 tile gets an 8 x 8 corner; a side under 4 pixels gets none.
                    bool corner = magenta_corner && x < tile_w / 4 && y < tile_h / 4;
                    al_put_pixel(c * tile_w + x, r * tile_h + y, corner ? al_map_rgb(255, 0, 255) : fill);
                }
        }
    if (target) al_set_target_bitmap(target);
    if (!al_save_bitmap(name.c_str(), bitmap)) throw std::runtime_error("cannot write " + name);
    al_destroy_bitmap(bitmap);
}

}  // namespace harness
