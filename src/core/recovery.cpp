// The run's recovery set: naming, the final write at the end, the autosave in
// a forked child, and removal after a Save.
#include "core/recovery.h"

#include "core/editor_state.h"
#include "core/map_history.h"
#include "model/file_calls.h"
#include "model/file_failure.h"
#include "model/recovery_set.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include <sched.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

static std::string run_set;
static int run_set_lock = -1;  // held while the run's set is this run's: pruning elsewhere skips it
static pid_t autosave_child = -1;
static std::string autosave_trouble;  // why the last autosave failed or gave way, until one succeeds
static int autosave_trouble_version = 0;
static double set_checked_at = 0;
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

static void let_go_of_run_set() {
    if (run_set_lock >= 0) ::close(run_set_lock);
    run_set_lock = -1;
}

static void set_autosave_trouble(const std::string& text) {
    if (text == autosave_trouble) return;
    autosave_trouble = text;
    ++autosave_trouble_version;
}

const std::string& autosave_problem() { return autosave_trouble; }
int autosave_problem_version() { return autosave_trouble_version; }

void adopt_recovery_set(const std::string& name) {
    wait_for_autosave();
    let_go_of_run_set();
    run_set = name;
    run_set_lock = hold_recovery_set(name);
    autosaved = map_mark();  // the set holds the map just restored from it
}

std::vector<std::string> earlier_recovery_sets() {
    std::vector<std::string> sets = list_recovery_sets();
    sets.erase(std::remove(sets.begin(), sets.end(), run_set), sets.end());
    return sets;
}

// Holds the run's set (making its folder) before anything is written into it.
static bool hold_run_set() {
    if (run_set_lock < 0) run_set_lock = hold_recovery_set(run_set);
    return run_set_lock >= 0;
}

static bool write_run_set(bool sync) {
    begin_file_operation();
    return hold_run_set() && save_recovery_set(run_set, map_document, sync);
}

// The room a set of the map takes on disk, about: four bytes a cell and a
// line end a row in each layer file, layers 2 and 3 counted only where cells
// of their pages in use were ever written.
static double set_bytes_estimate() {
    const MapSize& size = map_document.size;
    const double rows = static_cast<double>(size.pages) * (size.map_rows + 1);
    const double file = rows * 2 + static_cast<double>(size.pages) * size.map_rows * size.map_cols * 4 + 64;
    int files = 1;
    for (int layer = 2; layer <= 3; ++layer)
        if (size.pages > 0 && cells_written(map_document.layer(layer), page_cells, size.pages * page_cells)) ++files;
    return files * file;
}

// Whether the disk has room for a set of the map beside the room a Save needs.
static bool room_for_autosave() {
    struct statvfs space;
    if (file_calls.statvfs(".", &space) != 0) return true;
    const double free_bytes = static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize);
    return free_bytes >= set_bytes_estimate() + 1024.0 * 1024.0;
}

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
// The child ends with 0, or with the error number of the cause (255: a
// problem in the program's own words, such as the recovery folder being a link).
static void take_finished_autosave(int status) {
    autosave_child = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        autosaved.reset();
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        std::string cause = code > 0 && code < 255 ? std::strerror(code) : recovery_root_problem();
        if (cause.empty()) cause = "the autosave did not finish";
        set_autosave_trouble("Autosave failed: " + cause);
    } else {
        set_autosave_trouble("");
    }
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
    begin_file_operation();
    // A set that vanished (removed by hand, say) holds nothing any more.
    if (!map_unsaved()) return true;
    if (autosaved == map_mark() && recovery_set_present(run_set)) return true;
    if (!recovery_set_present(run_set)) let_go_of_run_set();  // its folder may be gone with its lock
    const bool written = write_run_set(true);
    if (written) autosaved = map_mark();
    if (!written) note_file_problem("it could not be written");  // when no cause was noted on the way
    keep_newest_recovery_sets(kept_sets);
    return written;
}

void drop_recovery_set() {
    wait_for_autosave();
    autosaved.reset();
    remove_recovery_set(run_set, true);
    let_go_of_run_set();
    set_autosave_trouble("");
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
    // Once a second: a set that vanished is written again at once.
    if (autosaved == mark && now - set_checked_at >= 1.0) {
        set_checked_at = now;
        if (map_unsaved() && !recovery_set_present(run_set)) {
            autosaved.reset();
            let_go_of_run_set();
            last_autosave = now - autosave_interval;
        }
    }
    if (!map_unsaved() || (autosaved == mark && !map_step_open())) {
        last_autosave = now;
        return;
    }
    if (now - last_autosave < autosave_interval) return;
    last_autosave = now;
    // Autosave gives way to Save: the room a Save needs is never taken.
    if (!room_for_autosave()) {
        autosaved.reset();
        remove_recovery_set(run_set, true);
        let_go_of_run_set();
        set_autosave_trouble("Autosave gave way: the disk is nearly full; Save keeps the work");
        return;
    }
    if (!hold_run_set()) {
        set_autosave_trouble("Autosave failed: " + file_failure_cause());
        return;
    }
    // The child sees the grids as they are at the fork, whatever the editor
    // paints meanwhile, and writes them while the editor goes on. It touches
    // nothing but the files, and leaves without running the exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        run_in_background();
        if (write_run_set(true)) ::_exit(0);
        const int error = file_failure_error();
        ::_exit(error > 0 && error < 255 ? error : 255);
    }
    if (child > 0) {
        autosave_child = child;
        autosaved = mark;
    }
}
