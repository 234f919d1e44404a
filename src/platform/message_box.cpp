// The start-up failure box, through Allegro's native dialog addon, which may be
// called before Allegro is installed or after it is shut down. With no display
// to show it on, the addon shows nothing and returns at once.
#include "platform/message_box.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>

#include <unistd.h>

void show_failure_box(const char* message) {
    if (::isatty(STDERR_FILENO)) return;
    al_show_native_message_box(nullptr, "Tarvilo", "Tarvilo cannot start", message, nullptr, ALLEGRO_MESSAGEBOX_ERROR);
}
