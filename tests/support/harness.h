// Frame-test harness: a scripted device door (input snapshots poll by poll,
// pauses recorded instead of slept, every shown frame captured) and helpers
// to run the real program in a temporary working directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <allegro5/allegro.h>

namespace harness {

// One input snapshot, returned by `polls` consecutive polls.
struct Input {
    int x = 0;
    int y = 0;
    int buttons = 0;             // 1 left, 2 right, 3 both
    std::vector<int> keys = {};  // ALLEGRO_KEY_* held
    int polls = 1;
    bool close = false;  // the window's close button clicked at each of these polls
    int wheel = 0;       // the wheel's position (a notch up adds one)
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

// A shown frame: the back buffer as it was flipped.
struct Frame {
    int poll = 0;  // polls made before it was shown
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    Rgb at(int x, int y) const;     // {-1, -1, -1} outside the frame
    int alpha(int x, int y) const;  // -1 outside the frame
};

// Input for the whole run. When it runs out, ESC is held with no button down.
void set_script(std::vector<Input> script);
void add_input(const Input& input);
// Runs fn right before the poll numbered `poll` (1 for the first) reads the device.
void at_poll(int poll, std::function<void()> fn);
// Runs fn after each shown frame has been captured (frame number from 0).
void on_frame(std::function<void(const Frame&)> fn);
// Names the directory listing returns; by default the real working directory.
void set_directory_listing(std::vector<std::string> names);

int polls();
const std::vector<double>& pauses();
// The clock read_clock() gives: the sum of the pauses so far plus what tests add.
double clock();
void advance_clock(double seconds);
// The window title as last set, and how many times it was set.
const std::string& window_title();
int window_title_changes();
const std::vector<Frame>& frames();  // the most recent frames, up to keep_frames
void keep_frames(std::size_t count);
// false: frames are flipped without being read back (for timing the editor's
// own work); the frames handed to on_frame are then empty.
void capture_frames(bool capture);
std::size_t frames_shown();
// Of them, the frames that showed a part of the back buffer alone (show_frame_region).
std::size_t frame_parts_shown();

// Pixels of a bitmap (read back from video memory), for probing view_bitmap and friends.
Frame capture_bitmap(ALLEGRO_BITMAP* bitmap);
bool write_png(const Frame& frame, const std::filesystem::path& path);

// Input sequences for common gestures.
std::vector<Input> leave_menu();  // click the menu's exit button and let go
Input hold(int x, int y, int buttons, int polls, std::vector<int> keys = {});
Input close_window();  // one poll with the window's close button clicked, nothing else

// A fresh temporary working directory with the text table and the font, made
// current for the test; removed afterwards unless TARVILO_KEEP_TMP is set.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    const std::filesystem::path& path() const { return dir_; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// Creates a tile-set image file in the current directory: tiles of w x h pixels,
// cols x rows of them, tile n filled with tile_colour(n); magenta where asked.
void write_tileset(const std::string& name, int tile_w, int tile_h, int cols, int rows, bool magenta_corner = false);
Rgb tile_colour(int n);

}  // namespace harness
