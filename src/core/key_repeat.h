// Keys that act once per press and, held, repeat: the first repeat after
// 0.5 seconds, then every 0.1 seconds, timed by the clock of the device door.
#pragma once

constexpr double key_repeat_delay = 0.5;
constexpr double key_repeat_interval = 0.1;

// `held` is the combination down at the last test (0 = none); `due` the clock
// time of its next repeat.
struct KeyRepeat {
    int held = 0;
    double due = 0;
};

// Whether the combination `combo` (0 = none down) acts at clock time `now`:
// at once when it differs from the one held before, then at each repeat.
constexpr bool key_repeat_fires(KeyRepeat& repeat, int combo, double now) {
    if (combo != repeat.held) {
        repeat.held = combo;
        repeat.due = now + key_repeat_delay;
        return combo != 0;
    }
    if (combo == 0 || now < repeat.due) return false;
    // A frame that came late repeats once, not once per interval missed.
    repeat.due += key_repeat_interval;
    if (repeat.due <= now) repeat.due = now + key_repeat_interval;
    return true;
}

// Which history command a key state asks for: Ctrl+Z undoes, Ctrl+Y and
// Ctrl+Shift+Z redo (either Ctrl, either Shift).
enum HistoryCombo { no_history_combo = 0, undo_combo = 1, redo_combo = 2 };

constexpr int history_combo(bool ctrl, bool shift, bool z, bool y) {
    if (!ctrl) return no_history_combo;
    if (z && !shift) return undo_combo;
    if (y || (z && shift)) return redo_combo;
    return no_history_combo;
}
