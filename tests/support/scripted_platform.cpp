// The scripted device door used by the tests: input comes from a script poll
// by poll, pauses are recorded without sleeping (they advance the door's clock),
// and every frame shown is read back from the display before the flip so that
// tests can look at it; a frame left undrawn because it is still counts as the
// picture on screen shown again. A test shows hundreds of frames, so the read
// back goes straight into buffers that are reused from frame to frame: a fresh
// 800 x 600 picture per frame, allocated, filled and copied, cost more than
// everything else the frame does.
#include "harness.h"
#include "platform/directory.h"
#include "platform/platform.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_opengl.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

namespace harness {
namespace {

struct State {
    std::deque<Input> script;
    int remaining = 0;  // polls left of script.front()
    int polls = 0;
    std::vector<double> pauses;
    double clock = 0;
    std::string title;
    int title_changes = 0;
    std::vector<Frame> frames;
    Frame on_screen;                      // the picture last flipped
    std::vector<std::uint8_t> read_rows;  // the back buffer as read, bottom row first
    std::size_t keep = 64;
    bool capture = true;
    std::size_t shown = 0;
    std::size_t parts_shown = 0;
    std::multimap<int, std::function<void()>> poll_hooks;
    std::function<void(const Frame&)> frame_hook;
    std::optional<std::vector<std::string>> listing;
    Input current;
};

State& state() {
    static State s;
    return s;
}

// The input for the next poll; the last snapshot's pointer with ESC once the script ends.
const Input& next_input() {
    State& s = state();
    while (!s.script.empty() && s.remaining <= 0) {
        s.script.pop_front();
        if (!s.script.empty()) s.remaining = s.script.front().polls;
    }
    if (s.script.empty()) {
        s.current.buttons = 0;
        s.current.close = false;
        s.current.keys = {ALLEGRO_KEY_ESCAPE};
        return s.current;
    }
    s.current = s.script.front();
    --s.remaining;
    return s.current;
}

}  // namespace

void set_script(std::vector<Input> script) {
    State& s = state();
    s.script.assign(script.begin(), script.end());
    s.remaining = s.script.empty() ? 0 : s.script.front().polls;
}

void add_input(const Input& input) {
    State& s = state();
    s.script.push_back(input);
    if (s.script.size() == 1) s.remaining = input.polls;
}

void at_poll(int poll, std::function<void()> fn) { state().poll_hooks.emplace(poll, std::move(fn)); }
void on_frame(std::function<void(const Frame&)> fn) { state().frame_hook = std::move(fn); }
void set_directory_listing(std::vector<std::string> names) { state().listing = std::move(names); }
int polls() { return state().polls; }
const std::vector<double>& pauses() { return state().pauses; }
double clock() { return state().clock; }
void advance_clock(double seconds) { state().clock += seconds; }
const std::string& window_title() { return state().title; }
int window_title_changes() { return state().title_changes; }
const std::vector<Frame>& frames() { return state().frames; }
void keep_frames(std::size_t count) { state().keep = count; }
void capture_frames(bool capture) { state().capture = capture; }
std::size_t frames_shown() { return state().shown; }
std::size_t frame_parts_shown() { return state().parts_shown; }

// Each device read of the mouse counts as one poll; poll_input reads the mouse first.
static const Input& poll_device() {
    State& s = state();
    ++s.polls;
    // A hook may draw into a bitmap of its own; the program's drawing target is kept.
    ALLEGRO_BITMAP* target = al_get_target_bitmap();
    auto range = s.poll_hooks.equal_range(s.polls);
    for (auto it = range.first; it != range.second; ++it) it->second();
    if (target && al_get_target_bitmap() != target) al_set_target_bitmap(target);
    return next_input();
}

}  // namespace harness

void read_mouse_device(ALLEGRO_MOUSE_STATE* mouse) {
    const harness::Input& in = harness::poll_device();
    std::memset(mouse, 0, sizeof *mouse);
    mouse->x = in.x;
    mouse->y = in.y;
    mouse->buttons = in.buttons;
    mouse->z = in.wheel;
}

void read_keyboard_device(ALLEGRO_KEYBOARD_STATE* keyboard) {
    std::memset(keyboard, 0, sizeof *keyboard);
    for (int key : harness::state().current.keys) keyboard->__key_down__internal__[key / 32] |= 1u << (key % 32);
}

void pause_seconds(double seconds) {
    harness::state().pauses.push_back(seconds);
    harness::state().clock += seconds;
}

double read_clock() { return harness::state().clock; }

// The snapshot of the latest poll says whether the close button was clicked.
bool read_close_request() { return harness::state().current.close; }

void show_window_title(const char* title) {
    harness::state().title = title;
    ++harness::state().title_changes;
    if (ALLEGRO_DISPLAY* shown = al_get_current_display()) al_set_window_title(shown, title);
}

namespace harness {

// Keeps the picture on screen as the frame shown after the current poll; the
// oldest kept frame's buffer is reused for it once `keep` frames are kept.
static void record_frame() {
    State& s = state();
    ++s.shown;
    if (s.keep == 0) {
        s.on_screen.poll = s.polls;
        if (s.frame_hook) s.frame_hook(s.on_screen);
        return;
    }
    while (s.frames.size() > s.keep) s.frames.erase(s.frames.begin());
    if (s.frames.size() == s.keep) {
        std::rotate(s.frames.begin(), s.frames.begin() + 1, s.frames.end());
    } else {
        s.frames.emplace_back();
    }
    Frame& frame = s.frames.back();
    frame.width = s.on_screen.width;
    frame.height = s.on_screen.height;
    frame.rgba.assign(s.on_screen.rgba.begin(), s.on_screen.rgba.end());
    frame.poll = s.polls;
    if (s.frame_hook) s.frame_hook(frame);
}

// The display's back buffer into on_screen, top row first, in the byte order
// of Frame (red, green, blue, alpha).
static void read_back_buffer(ALLEGRO_DISPLAY* display) {
    State& s = state();
    ALLEGRO_BITMAP* target = al_get_target_bitmap();
    al_set_target_backbuffer(display);
    const int w = al_get_display_width(display);
    const int h = al_get_display_height(display);
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    s.read_rows.resize(row * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, s.read_rows.data());
    s.on_screen.width = w;
    s.on_screen.height = h;
    s.on_screen.rgba.resize(row * h);
    for (int y = 0; y < h; ++y) std::memcpy(&s.on_screen.rgba[row * y], &s.read_rows[row * (h - 1 - y)], row);
    if (target) al_set_target_bitmap(target);
}

// The part (x, y, w, h) of the back buffer into the picture on screen.
static void read_back_buffer_part(ALLEGRO_DISPLAY* display, int x, int y, int w, int h) {
    State& s = state();
    if (s.on_screen.rgba.empty()) return read_back_buffer(display);
    ALLEGRO_BITMAP* target = al_get_target_bitmap();
    al_set_target_backbuffer(display);
    const int height = al_get_display_height(display);
    std::vector<std::uint8_t> part(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, part.data());
    for (int row = 0; row < h; ++row)
        std::memcpy(&s.on_screen.rgba[(static_cast<std::size_t>(y + row) * s.on_screen.width + x) * 4],
                    &part[static_cast<std::size_t>(h - 1 - row) * w * 4], static_cast<std::size_t>(w) * 4);
    if (target) al_set_target_bitmap(target);
}

}  // namespace harness

void show_frame() {
    harness::State& s = harness::state();
    ALLEGRO_DISPLAY* current = al_get_current_display();
    if (s.capture) {
        harness::read_back_buffer(current);
    } else {
        s.on_screen.rgba.clear();
    }
    harness::record_frame();
    al_flip_display();
}

// The screen keeps its picture: recorded as that picture shown once more.
void show_same_frame() { harness::record_frame(); }

bool can_show_frame_region() { return true; }

// The picture on screen with the part taken from the back buffer.
void show_frame_region(int x, int y, int w, int h) {
    harness::State& s = harness::state();
    ALLEGRO_DISPLAY* current = al_get_current_display();
    ++s.parts_shown;
    if (s.capture) harness::read_back_buffer_part(current, x, y, w, h);
    harness::record_frame();
    al_update_display_region(x, y, w, h);
}

std::vector<std::string> list_working_directory() {
    if (harness::state().listing) return *harness::state().listing;
    return read_directory_names(".");
}
