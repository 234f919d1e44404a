// Reading the text table "txt88.txt" into ui_text, one line per entry.
// Lines past the end of a short file leave their entries as they were; entries
// that are still empty then take the built-in English texts.
#include "core/ui_text.h"
#include "core/ui_text_limits.h"

#include "model/regular_file.h"

#include <cstdio>
#include <string_view>
#include <vector>

extern const unsigned char builtin_ui_text[];  // assets/txt88.txt, generated at build time
extern const std::size_t builtin_ui_text_size;

std::string ui_text[ui_text_lines];

// Lines as text mode reads them: up to each LF, a CR before it dropped, the
// last line needing no LF. False when some line is longer than max_text_line.
bool split_text_lines(std::string_view text, std::vector<std::string>& lines, std::size_t max_lines) {
    lines.clear();
    bool fits = true;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > max_text_line) fits = false;
        if (lines.size() < max_lines) lines.emplace_back(line);
    }
    return fits;
}

const std::string& builtin_ui_text_entry(int entry) {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> split;
        split_text_lines({reinterpret_cast<const char*>(builtin_ui_text), builtin_ui_text_size}, split, ui_text_lines);
        split.resize(ui_text_lines);
        return split;
    }();
    return lines[entry];
}

void load_ui_text() {
    std::string bytes;
    std::vector<std::string> lines;
    const char* refused = nullptr;
    switch (read_small_regular_file("txt88.txt", max_text_table_bytes, bytes)) {
        case SmallFileRead::missing: refused = "is missing or not a regular file"; break;
        case SmallFileRead::too_large: refused = "is larger than 1 MB"; break;
        case SmallFileRead::read:
            if (!split_text_lines(bytes, lines, ui_text_lines)) {
                refused = "has a line longer than 4 KB";
                lines.clear();
            }
            break;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) ui_text[i] = lines[i];
    int first_builtin = 0;
    for (int i = static_cast<int>(lines.size()); i < ui_text_lines; ++i) {
        if (!ui_text[i].empty()) continue;
        ui_text[i] = builtin_ui_text_entry(i);
        if (first_builtin == 0) first_builtin = i + 1;
    }
    if (refused)
        std::fprintf(stderr, "tarvilo: txt88.txt %s; the built-in English texts are used\n", refused);
    else if (first_builtin != 0)
        std::fprintf(stderr, "tarvilo: txt88.txt has %zu lines; lines %d to 60 are the built-in English texts\n",
                     lines.size(), first_builtin);
}
