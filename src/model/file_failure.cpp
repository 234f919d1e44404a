// The cause of the last file operation that failed.
#include "model/file_failure.h"

#include <cstring>

// Keeps one cause for the whole process: after begin_file_operation the first note wins, so a
// failed unlink following a failed rename leaves the rename's error.
static std::string cause;
static int cause_error = 0;

void begin_file_operation() {
    cause.clear();
    cause_error = 0;
}

void note_file_error(int error) {
    // Error 0 would otherwise store strerror's success text as the cause.
    if (!cause.empty() || error == 0) return;
    cause = std::strerror(error);
    cause_error = error;
}

int file_failure_error() { return cause_error; }

void note_file_problem(const std::string& text) {
    if (cause.empty()) cause = text;
}

const std::string& file_failure_cause() { return cause; }

std::string file_failure_suffix() { return cause.empty() ? std::string() : " (" + cause + ")"; }
