// A start-up failure shown in a message box as well as on standard error, for
// a program started from the desktop's menu, where nobody reads its stderr.
#pragma once

// Shows `message` in a native message box and waits until it is closed, when
// standard error is not a terminal; does nothing when it is.
void show_failure_box(const char* message);
