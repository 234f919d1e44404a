// Still frames: the key of the frame on screen, the decision for each new frame
// and the flip or the repeat at its end.
#include "core/still_frames.h"

#include "core/editor_state.h"
#include "platform/platform.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>
#include <vector>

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

// The state's own words of key bits, as they are (one bit a key): a frame's
// key is taken some 200 times a second, so it is not asked key by key.
void add_keys_held(FrameKey& key) {
    for (unsigned word : keyboard_state.__key_down__internal__) key.push_back(word);
}

// The entries' hashes combined in order, with their lengths. Screens ask for
// it every frame, up to a thousand times a second, and the table seldom
// changes: it is hashed again only when it differs from the copy last hashed
// (a comparison costs a fraction of a hash).
std::int64_t ui_text_digest() {
    static std::vector<std::string> hashed;
    static std::int64_t digest = 0;
    if (hashed.size() == std::size(ui_text) && std::equal(hashed.begin(), hashed.end(), std::begin(ui_text)))
        return digest;
    hashed.assign(std::begin(ui_text), std::end(ui_text));
    std::uint64_t h = 14695981039346656037ull;
    for (const std::string& entry : ui_text) {
        h = (h ^ std::hash<std::string_view>{}(entry)) * 1099511628211ull;
        h = (h ^ entry.size()) * 1099511628211ull;
    }
    digest = static_cast<std::int64_t>(h);
    return digest;
}
