// Unsaved work at the end of a run, and the notices over the map view: the
// box when the work cannot be kept in a recovery set, and the line that says
// an autosave failed or gave way.
#pragma once

// Called when the user or a signal asks the program to end. True when it may
// end: the work is kept (or there was none), or the box was shown and the
// user asked again. On a signal whose work cannot be kept, the cause goes to
// stderr and `status` becomes 1. False: the editor stays open with the box,
// once the key that asked has been let go.
bool may_end_with_unsaved_work(int& status);
// Draws the notices over the map view (the autosave line at (8, 22) in red;
// the box while it stands).
void draw_work_notices();
// Changes whenever what draw_work_notices draws does.
int work_notices_version();
// After a successful Save: the box goes.
void clear_unsaved_work_box();
