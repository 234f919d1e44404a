// Start-up and teardown: the text table, the Allegro resources and their release.
#pragma once

extern const char* const window_title;  // "Tarvilo  v.2.2  (2018)"

void init_resources();
void teardown();
