// The info screen: a page of help text over the editor.
#include "screens/screens.h"

void show_info_screen() {}
