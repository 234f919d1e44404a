// The cause of a file operation that failed, kept for its message: the
// system's own words for the first call that failed ("No space left on
// device", "Permission denied"), or a problem the program found itself.
#pragma once

#include <string>

// Forgets the cause of an earlier operation; call as one begins.
void begin_file_operation();
// The first failure since begin_file_operation is the cause; later ones (a
// cleanup failing too) do not replace it.
void note_file_error(int error);
void note_file_problem(const std::string& text);
// The error number of the cause, or 0 when none was noted or it is a problem of the program's own words.
int file_failure_error();
// The cause noted, or "" when none was.
const std::string& file_failure_cause();
// " (cause)" or "" when none was noted, to append to a message.
std::string file_failure_suffix();
