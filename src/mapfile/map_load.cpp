// Loading the map set.
#include "mapfile/map_files.h"

void load_map() {}
