// Frame times of the editor painting on the full grid (99 pages of 200 x 1000
// cells in all three layers, loaded with Load), with the autosave on or off,
// and the memory the autosave needs beyond the grids. The editor's clock runs
// at the wall clock's pace, so with the autosave on it writes the map a
// minute after each change, as in use (a shorter interval can be given).
// bench/autosave_bench.sh runs it both ways in turn and sets the figures side
// by side; one process makes one run (the scripted door counts polls from the
// start of the process).
//   autosave_bench on|off SECONDS [INTERVAL]
// Prints: frames, the 50th and 99th percentile and the longest frame time in
// ms over the whole run, the same over the frames drawn while an autosave was
// under way, the number of autosaves started, the most private memory (kB)
// an autosave process held (its own pages plus the grid pages the editor
// changed while it wrote, which it then holds alone), and the longest frame
// in which an autosave started (the fork).
#include "core/editor_state.h"
#include "core/recovery.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "full_grid.h"
#include "harness.h"
#include "model/map_set.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace {

constexpr int load_x = 636, load_y = 558;  // command button 3
constexpr int stroke_frames = 40;          // a stroke, then the button is let go for a frame

// Private memory of a process in kB (Private_Clean + Private_Dirty), or 0 when it is gone.
long private_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    long total = 0;
    while (std::getline(in, line)) {
        const bool private_line = line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0;
        if (private_line) total += std::atol(line.c_str() + line.find(':') + 1);
    }
    return total;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t i = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[i];
}

}  // namespace

struct Times {
    std::vector<double> ms;
    std::string text() const {
        char line[128];
        std::snprintf(line, sizeof line, "frames %zu p50 %.2f p99 %.2f max %.2f", ms.size(), percentile(ms, 0.50),
                      percentile(ms, 0.99), percentile(ms, 1.0));
        return line;
    }
};

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "on") != 0 && std::strcmp(argv[1], "off") != 0)) {
        std::fprintf(stderr, "usage: autosave_bench on|off SECONDS [INTERVAL]\n");
        return 2;
    }
    const bool autosave = std::strcmp(argv[1], "on") == 0;
    const double seconds = std::max(5.0, std::atof(argv[2]));
    harness::WorkDir dir;
    if (!write_full_grid_set(".")) std::fprintf(stderr, "autosave_bench: cannot write the map set\n");

    harness::EditorScript script;
    script.idle(400, 200, 2);
    script.click(load_x, load_y);
    script.raw(harness::hold(load_x, load_y, 0, 1));  // the release wait polls once
    script.resume_editor();
    const int painting = script.idle(400, 200, 2);
    // Strokes over the map, a cell further each frame; more frames than the run takes.
    for (int frame = 0; frame < 200000; ++frame) {
        const bool let_go = frame % (stroke_frames + 1) == stroke_frames;
        script.raw(harness::hold(10 + (frame * 7) % 780, 10 + (frame * 3) % 430, let_go ? 0 : 1, 2));
    }
    script.install();
    harness::keep_frames(0);
    harness::capture_frames(false);  // the editor's own work, not the tests' reading back
    autosave_interval = autosave ? (argc > 3 ? std::max(1.0, std::atof(argv[3])) : 60.0) : 1e12;

    using clock = std::chrono::steady_clock;
    Times all, during;
    clock::time_point started{}, last{};
    int autosaves = 0;
    pid_t watched = -1;
    long peak_kib = 0;
    double longest_start_ms = 0;
    double clock_at_start = 0;
    harness::on_frame([&](const harness::Frame&) {
        if (harness::polls() < painting) return;
        const clock::time_point now = clock::now();
        const pid_t child = autosave_process();
        if (last != clock::time_point{}) {
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            all.ms.push_back(ms);
            if (child > 0) during.ms.push_back(ms);
            if (child > 0 && child != watched) longest_start_ms = std::max(longest_start_ms, ms);
        } else {
            started = now;
            clock_at_start = harness::clock();
        }
        // The editor's clock keeps the wall clock's pace (its own pauses are recorded, not slept).
        const double due = clock_at_start + std::chrono::duration<double>(now - started).count();
        if (due > harness::clock()) harness::advance_clock(due - harness::clock());
        if (child > 0) {
            peak_kib = std::max(peak_kib, private_kib(child));
            if (child != watched) ++autosaves;
            watched = child;
        }
        // Time is up: ESC ends the run in place of the strokes left.
        if (std::chrono::duration<double>(now - started).count() > seconds)
            harness::set_script({harness::hold(400, 300, 0, 4, {ALLEGRO_KEY_ESCAPE})});
        // A frame's time is the editor's alone: the next one starts after this look at the autosave.
        last = clock::now();
    });
    run_program();
    std::printf("%s all %s during %s autosaves %d peak_kib %ld start_frame_max %.2f\n", argv[1], all.text().c_str(),
                during.text().c_str(), autosaves, peak_kib, longest_start_ms);
    return 0;
}
