// Still frames: the key of the frame on screen, the decision for each new frame
// and the flip or the repeat at its end.
#include "core/still_frames.h"

#include "core/editor_state.h"
#include "platform/platform.h"

#include <algorithm>

bool skip_still_frames = true;
bool last_frame_still = false;

static std::uint64_t generation = 1;
static bool shown_known = false;  // shown_key describes the picture on screen
static FrameKey shown_key;
static FrameKey expected_later;
static bool still = false;
static struct {
    bool pending = false;
    int x = 0, y = 0, w = 0, h = 0;
} part;

FrameStart begin_frame(FrameKey key, bool may_be_still, FrameKey later) {
    still = may_be_still && shown_known && key == shown_key;
    expected_later = std::move(later);
    return {std::move(key), generation};
}

bool frame_drawn() { return !(still && skip_still_frames); }

bool frame_still() { return still; }

bool frame_stays_still(const FrameKey& later) {
    if (!still) return true;
    if (later == expected_later) return true;
    still = false;
    ++generation;  // the picture drawn now is not the one the key describes
    return false;
}

void end_frame(const FrameStart& frame) {
    last_frame_still = still && !part.pending;
    if (frame_drawn())
        show_frame();
    else if (part.pending)
        show_frame_region(part.x, part.y, part.w, part.h);
    else
        show_same_frame();
    part.pending = false;
    still = false;
    shown_known = frame.picture_generation == generation;
    if (shown_known) shown_key = frame.key;
}

void note_changed_part(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (part.pending) {  // both parts: the rectangle around them
        const int x2 = std::max(part.x + part.w, x + w), y2 = std::max(part.y + part.h, y + h);
        x = std::min(part.x, x);
        y = std::min(part.y, y);
        w = x2 - x;
        h = y2 - y;
    }
    part = {true, x, y, w, h};
}

void forget_shown_frame() {
    ++generation;
    shown_known = false;
}

std::uint64_t picture_generation() { return generation; }

void add_keys_held(FrameKey& key) {
    std::uint64_t bits = 0;
    for (int k = 1; k < ALLEGRO_KEY_MAX; ++k) {
        if (al_key_down(&keyboard_state, k)) bits |= std::uint64_t{1} << (k % 64);
        if (k % 64 == 63 || k == ALLEGRO_KEY_MAX - 1) {
            key.push_back(static_cast<std::int64_t>(bits));
            bits = 0;
        }
    }
}

// FNV-1a over every entry, with the entry boundaries.
std::int64_t ui_text_digest() {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string& entry : ui_text) {
        for (unsigned char c : entry) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0x100) * 1099511628211ull;
    }
    return static_cast<std::int64_t>(hash);
}
