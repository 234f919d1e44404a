// Scripts for the editor's frames in step with their polls, the frames shown
// after given polls, and a chosen tile-set.
#include "editor_script.h"

#include "core/editor_state.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace harness {

EditorScript::EditorScript() {
    for (const Input& input : leave_menu()) add(input);
}

void EditorScript::add(Input input) {
    input.wheel = wheel_;
    polls_ += input.polls;
    inputs_.push_back(std::move(input));
}

void EditorScript::require_frame_top() const {
    if ((polls_ + 1) % 2 != top_parity_) throw std::logic_error("editor script out of step with the frame's polls");
}

void EditorScript::resume_editor() { top_parity_ = (polls_ + 1) % 2; }

int EditorScript::idle(int x, int y, int frames, std::vector<int> keys) {
    require_frame_top();
    int top = polls_ + 1;
    add(hold(x, y, 0, 2 * frames, std::move(keys)));
    return top;
}

int EditorScript::click(int x, int y, std::vector<int> keys, int frames) {
    require_frame_top();
    int top = polls_ + 1;
    for (int i = 0; i < frames; ++i) {
        add(hold(x, y, 1, 1, keys));  // read at the top: the control panel's poll copies it
        add(hold(x, y, 0, 1, keys));  // read in the panel: the next top copies it
    }
    return top;
}

int EditorScript::paint(int x, int y, int buttons) {
    require_frame_top();
    add(hold(x, y, 0, 1));
    add(hold(x, y, buttons, 1));
    int top = polls_ + 1;
    add(hold(x, y, 0, 2));
    return top;
}

int EditorScript::wheel(int x, int y, int notches) {
    require_frame_top();
    add(hold(x, y, 0, 1));
    wheel_ += notches;
    add(hold(x, y, 0, 1));
    int top = polls_ + 1;
    add(hold(x, y, 0, 2));
    return top;
}

void EditorScript::raw(const Input& input) { add(input); }

void EditorScript::install() const { set_script(inputs_); }

const Frame* frame_after_poll(int poll, const std::vector<Frame>& kept) {
    for (const Frame& frame : kept)
        if (frame.poll == poll) return &frame;
    return nullptr;
}

// The kept frame after `poll`, written as frame<number>.png when the working directory is kept.
static const Frame& kept_frame(int poll, int number) {
    const Frame* frame = frame_after_poll(poll);
    if (!frame) throw std::runtime_error("no frame kept after poll " + std::to_string(poll));
    if (std::getenv("TARVILO_KEEP_TMP"))
        write_png(*frame, std::filesystem::current_path() / ("frame" + std::to_string(number) + ".png"));
    return *frame;
}

const Frame& frame_shown_after(int poll) { return kept_frame(poll, poll); }

const Frame& frame_of(int top_poll) { return kept_frame(top_poll + 1, top_poll); }

void use_tileset(const std::string& name, int tile_w, int tile_h, int cols, int rows) {
    write_tileset(name, tile_w, tile_h, cols, rows);
    at_poll(1, [name] {
        tileset_bitmap = al_load_bitmap(name.c_str());
        map_document.tileset_name = name;
    });
}

}  // namespace harness
