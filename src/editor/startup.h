// Start-up and teardown: the text table, the Allegro resources and their release.
#pragma once

// Called with the message when start-up fails, before the program ends; the
// program sets it to show the message where a desktop user sees it.
extern void (*startup_failure_notice)(const char* message);

void init_resources();
void teardown();
