// Start-up and teardown: the text table, the Allegro resources and their release.
#pragma once

void init_resources();
void teardown();
