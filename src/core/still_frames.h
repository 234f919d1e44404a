// Still frames: a frame whose picture cannot differ from the one on screen
// takes all its polls, pauses and state changes but is neither drawn nor
// flipped. Each screen describes its frame by a key of everything the picture
// is drawn from; a frame is still when its key equals the key of the frame on
// screen and nothing has been drawn into the shown bitmaps since.
#pragma once

#include <cstdint>
#include <vector>

using FrameKey = std::vector<std::int64_t>;

// Screens, the first value of every key.
constexpr std::int64_t menu_frame = 1;
constexpr std::int64_t chooser_frame = 2;
constexpr std::int64_t editor_frame = 3;
constexpr std::int64_t info_frame = 4;
constexpr std::int64_t notice_frame = 5;

// false: every frame is drawn and flipped, still or not (the tests compare).
extern bool skip_still_frames;
// Whether the frame shown last was still, set before it is shown.
extern bool last_frame_still;

struct FrameStart {
    FrameKey key;
    std::uint64_t picture_generation;
};

// Starts a frame after its input is read. A frame in which something may act
// (a button down) passes may_be_still = false and is always drawn. A frame that
// polls again before it is done names, in `later`, what it draws from after
// that poll as it expects to find it then.
FrameStart begin_frame(FrameKey key, bool may_be_still, FrameKey later = {});
// Whether the frame under way draws; false while a still frame is skipped.
bool frame_drawn();
// Whether the frame under way is still so far.
bool frame_still();
// After the frame's second poll: false when what it draws from differs from
// what begin_frame expected, in which case the frame stops being still and,
// when it was being skipped, the caller draws what was skipped so far.
bool frame_stays_still(const FrameKey& later);
// Flips the frame, or, for a skipped one, shows again the picture on screen.
void end_frame(const FrameStart& frame);
// The part (x, y, w, h) of the picture changes in this frame although its key
// does not (the palette's blinking frame): the frame is not still, and, when it
// is being skipped, the caller has drawn that part on the back buffer and
// end_frame shows it alone.
void note_changed_part(int x, int y, int w, int h);

// Something drawn into a bitmap that frames show (the map view, the panel, a
// screen's background) or a frame flipped outside begin_frame and end_frame:
// the next frame is drawn in full.
void forget_shown_frame();
// Counts forget_shown_frame calls, for drawings cached between frames.
std::uint64_t picture_generation();

// Appends the keys held in keyboard_state, as bits.
void add_keys_held(FrameKey& key);
// A digest of the whole text table, for keys: every screen draws labels from it.
std::int64_t ui_text_digest();
