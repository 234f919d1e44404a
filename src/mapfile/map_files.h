// Saving the map set to map1.txt, map2.txt and map3.txt and loading it back.
#pragma once

void save_map();
void load_map();
