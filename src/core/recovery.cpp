// The run's recovery set: naming, the final write at the end, the autosave in
// a forked child, and removal after a Save.
#include "core/recovery.h"

#include "core/editor_state.h"
#include "core/map_history.h"
#include "model/recovery_set.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

static std::string run_set;
static pid_t autosave_child = -1;
static double last_autosave = 0;
static std::optional<MapMark> autosaved;  // the map the run's set holds, when it holds this run's map
constexpr std::size_t kept_sets = 5;
double autosave_interval = 60.0;

// TARVILO_AUTOSAVE_SECONDS, when it is a whole number of seconds from 1 to a day.
static void read_autosave_setting() {
    const char* text = std::getenv("TARVILO_AUTOSAVE_SECONDS");
    if (!text || !*text) return;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end == '\0' && seconds >= 1 && seconds <= 86400) autosave_interval = static_cast<double>(seconds);
}

int autosave_process() { return autosave_child; }

void start_recovery() {
    read_autosave_setting();
    if (run_set.empty()) run_set = recovery_set_name(std::time(nullptr), static_cast<long>(::getpid()));
    last_autosave = read_clock();
}

const std::string& current_recovery_set() { return run_set; }

void adopt_recovery_set(const std::string& name) {
    wait_for_autosave();
    run_set = name;
    autosaved = map_mark();  // the set holds the map just restored from it
}

std::vector<std::string> earlier_recovery_sets() {
    std::vector<std::string> sets = list_recovery_sets();
    sets.erase(std::remove(sets.begin(), sets.end(), run_set), sets.end());
    return sets;
}

static bool write_run_set(bool sync) { return save_recovery_set(run_set, map_document, sync); }

// The autosave process takes the processor and the disk only when the editor
// leaves them idle, so that it never delays a frame; it is the lowest of
// priorities, which any process may take for itself.
static void run_in_background() {
    sched_param lowest{};
    ::sched_setscheduler(0, SCHED_IDLE, &lowest);
    constexpr int io_class_idle = 3, io_class_shift = 13, io_who_process = 1;
    ::syscall(SYS_ioprio_set, io_who_process, 0, io_class_idle << io_class_shift);
}

// Takes up a finished autosave: its set counts only when it was written whole.
static void take_finished_autosave(int status) {
    autosave_child = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) autosaved.reset();
    keep_newest_recovery_sets(kept_sets);
}

void wait_for_autosave() {
    if (autosave_child < 0) return;
    int status = 0;
    while (::waitpid(autosave_child, &status, 0) < 0 && errno == EINTR) {
    }
    take_finished_autosave(status);
}

bool write_recovery_if_unsaved() {
    wait_for_autosave();
    end_map_step();  // a stroke still held is part of the work
    if (!map_unsaved() || autosaved == map_mark()) return true;
    bool written = write_run_set(true);
    keep_newest_recovery_sets(kept_sets);
    return written;
}

void drop_recovery_set() {
    wait_for_autosave();
    autosaved.reset();
    remove_recovery_set(run_set);
}

void run_autosave() {
    if (autosave_child >= 0) {
        int status = 0;
        if (::waitpid(autosave_child, &status, WNOHANG) == 0) return;
        take_finished_autosave(status);
    }
    const double now = read_clock();
    // The minute counts from the first change after the last autosave.
    const MapMark mark = map_mark();
    if (!map_unsaved() || (autosaved == mark && !map_step_open())) {
        last_autosave = now;
        return;
    }
    if (now - last_autosave < autosave_interval) return;
    last_autosave = now;
    // The child sees the grids as they are at the fork, whatever the editor
    // paints meanwhile, and writes them while the editor goes on. It touches
    // nothing but the files, and leaves without running the exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        run_in_background();
        ::_exit(write_run_set(true) ? 0 : 1);
    }
    if (child > 0) {
        autosave_child = child;
        autosaved = mark;
    }
}
