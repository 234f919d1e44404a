// Input: the one poll of every screen, the wait for the mouse buttons'
// release, and key presses seen as edges from one editor frame to the next.
#pragma once

// The pointer variables take what the previous poll read, so they lag one
// poll behind the device; the keyboard state is always the latest.
void poll_input();
// Polls every millisecond until no mouse button is down, or the program is to end.
void wait_for_release();

// Whether the program is to end: ESC held now, or, at any poll so far, a click
// on the window's close button or SIGTERM, SIGHUP or SIGINT. Every screen
// tests this where it tests ESC, so each of them ends the program as ESC does.
bool end_requested();
// SIGTERM, SIGHUP and SIGINT raise a flag that the next poll takes up. When
// no poll takes it up within half a second (the program waits on a message
// box or a read), a watcher thread keeps the unsaved work in the recovery set
// and ends the program itself, with the status given to signal_end_status.
void watch_end_signals();
// The status the watcher ends the program with (0 unless a failure is being shown).
void signal_end_status(int status);
// The program's own ending has begun (or, with false, was called off): the watcher leaves it to finish.
void note_program_ending(bool ending = true);
// Whether one of those signals asked for the end (not ESC, the close button or Quit).
bool end_signalled();
// Forgets a close-button request, once the program has chosen to stay open after it.
void cancel_end_request();
// ESC held now does not count until it has been let go and pressed again.
void require_new_escape_press();

// A frame's keys and mouse buttons are those of its first poll: call once per
// frame, right after that poll. A key is pressed in a frame when it is down at
// this frame's first poll and was up at the previous frame's first poll.
void note_frame_keys();
bool key_pressed(int key);
bool key_held(int key);  // down at this frame's first poll
// Either of the two Shift keys, or of the two Ctrl keys, down at this frame's first poll.
bool shift_held();
bool ctrl_held();
// The buttons `buttons` (1 left, 2 right, 4 middle) and no others are down at
// this frame's first poll, and none of them was down at the previous frame's.
bool buttons_pressed(int buttons);
// Notches the wheel turned between the previous frame's first poll and this
// one's: positive away from the user (up), negative toward.
int wheel_steps();
// Forgets the previous frame, so a key or button already down counts as pressed at the next note_frame_keys.
void reset_frame_keys();

// While a tool on the map holds the pointer, from the press that started it to
// the release, no control of the panel or the palette takes the pointer.
void capture_pointer(bool captured);
bool pointer_captured();
