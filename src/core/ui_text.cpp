// Reading the text table "txt88.txt" into ui_text, one line per entry.
// Lines past the end of a short file leave their entries as they were.
#include "core/ui_text.h"

#include <fstream>

std::string ui_text[ui_text_lines];
const char* const no_tileset_name = "???";

void load_ui_text() {
    std::ifstream file("txt88.txt");
    for (std::string& entry : ui_text) {
        std::string line;
        if (!std::getline(file, line)) break;
        // A CR before the LF belongs to the line end, as text mode reads it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        entry = line;
    }
}

bool tileset_chosen() { return ui_text[text_tileset_name] != no_tileset_name; }
