// The module that shows a start-up failure in a native message box, through
// Allegro's native dialog addon (and the desktop's toolkit behind it). The
// program loads it only when it has a failure to show, so that the toolkit's
// libraries are never loaded by a run that does not fail. The addon may be
// called before Allegro is installed or after it is shut down; with no display
// it shows nothing and returns at once.
#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>

extern "C" void tarvilo_show_failure_box(const char* message) {
    al_show_native_message_box(nullptr, "Tarvilo", "Tarvilo cannot start", message, nullptr, ALLEGRO_MESSAGEBOX_ERROR);
}
