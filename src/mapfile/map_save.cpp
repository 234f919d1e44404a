// Saving the map set.
#include "mapfile/map_files.h"

void save_map() {}
