// Where the editor starts: the one type that main.cpp, the loop and the frame
// tests' own header into the loop share.
#pragma once

// On the menu, or on the map set of the working directory, loaded as Load
// loads it (the menu then comes only when asked for, or first when unsaved
// work of an earlier run is kept, which it offers).
enum class ProgramStart { menu, map_set };
