// Input polling for every screen, the release waits, and key edges per frame.
#include "core/input.h"

#include "core/editor_state.h"
#include "platform/platform.h"

#include "core/recovery.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <semaphore.h>

static ALLEGRO_KEYBOARD_STATE frame_keys;           // at this frame's first poll
static ALLEGRO_KEYBOARD_STATE previous_frame_keys;  // at the previous frame's first poll
static int frame_buttons = 0;
static int previous_frame_buttons = 0;
static int frame_wheel = 0;
static int previous_frame_wheel = 0;
static bool captured_pointer = false;

static volatile std::sig_atomic_t end_signal = 0;
static bool end_asked = false;  // close button or signal seen by a poll

// The watcher: woken by the handler through a semaphore (sem_post is safe in
// a handler), it gives the polls half a second, then ends the program unless
// its own ending has begun or a new run has started since (a test's next run).
static sem_t end_signal_seen;
static std::atomic<int> run_number{0};
static std::atomic<bool> program_ending{false};
static std::atomic<int> end_status{0};

static void note_end_signal(int) {
    end_signal = 1;
    ::sem_post(&end_signal_seen);
}

static void watch_for_a_stuck_ending() {
    for (;;) {
        while (::sem_wait(&end_signal_seen) != 0) {
        }
        const int run = run_number;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (program_ending || run != run_number) continue;
        write_recovery_if_unsaved();
        std::_Exit(end_status);
    }
}

void watch_end_signals() {
    static bool watching = false;
    if (!watching) {
        ::sem_init(&end_signal_seen, 0, 0);
        std::thread(watch_for_a_stuck_ending).detach();
        watching = true;
    }
    ++run_number;
    program_ending = false;
    end_status = 0;
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal_number, note_end_signal);
}

void signal_end_status(int status) { end_status = status; }

void note_program_ending(bool ending) { program_ending = ending; }

bool end_signalled() { return end_signal != 0; }

void cancel_end_request() {
    if (!end_signal) end_asked = false;
}

static bool escape_needs_release = false;

void require_new_escape_press() { escape_needs_release = true; }

bool end_requested() {
    bool escape = al_key_down(&keyboard_state, ALLEGRO_KEY_ESCAPE);
    if (escape_needs_release) {
        if (!escape) escape_needs_release = false;
        escape = false;
    }
    return end_asked || escape;
}

void poll_input() {
    command = 0;
    mouse_x = mouse_state.x;
    mouse_y = mouse_state.y;
    mouse_buttons = mouse_state.buttons;
    mouse_wheel = mouse_state.z;
    read_mouse_device(&mouse_state);
    read_keyboard_device(&keyboard_state);
    if (read_close_request() || end_signal) end_asked = true;
}

void wait_for_release() {
    while (mouse_buttons != 0 && !end_asked) {
        poll_input();
        pause_seconds(0.001);
    }
}

void note_frame_keys() {
    previous_frame_keys = frame_keys;
    frame_keys = keyboard_state;
    previous_frame_buttons = frame_buttons;
    frame_buttons = mouse_buttons;
    previous_frame_wheel = frame_wheel;
    frame_wheel = mouse_wheel;
}

int wheel_steps() { return frame_wheel - previous_frame_wheel; }

bool key_held(int key) { return al_key_down(&frame_keys, key); }

bool key_pressed(int key) { return al_key_down(&frame_keys, key) && !al_key_down(&previous_frame_keys, key); }

bool shift_held() { return key_held(ALLEGRO_KEY_LSHIFT) || key_held(ALLEGRO_KEY_RSHIFT); }

bool ctrl_held() { return key_held(ALLEGRO_KEY_LCTRL) || key_held(ALLEGRO_KEY_RCTRL); }

// Going from 1 to 3 is no press of 2, since 3 differs from 2; going from 3 to 1 is no press of 1,
// since that bit was already set.
bool buttons_pressed(int buttons) { return frame_buttons == buttons && (previous_frame_buttons & buttons) == 0; }

void reset_frame_keys() {
    previous_frame_keys = ALLEGRO_KEYBOARD_STATE{};
    frame_keys = ALLEGRO_KEYBOARD_STATE{};
    previous_frame_buttons = 0;
    frame_buttons = 0;
    previous_frame_wheel = frame_wheel = mouse_wheel;
}

void capture_pointer(bool captured) { captured_pointer = captured; }

bool pointer_captured() { return captured_pointer; }
