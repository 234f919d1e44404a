// Scripts for the editor's frames, kept in step with its two polls a frame:
// the top of each editor frame polls at an even poll number and the control
// panel at the odd one after it (the menu's exit takes polls 1 to 3), until a
// handler that polls on its own shifts them (see resume_editor).
#pragma once

#include "harness.h"

#include <string>
#include <vector>

namespace harness {

class EditorScript {
public:
    EditorScript();  // leaves the menu by its exit button

    // Frames with the pointer at (x, y) and no button down; returns the top poll of the first.
    int idle(int x, int y, int frames, std::vector<int> keys = {});
    // The control panel sees the left button down over (x, y) in `frames` frames in a
    // row, and painting never does; returns the top poll of the first of those frames.
    int click(int x, int y, std::vector<int> keys = {}, int frames = 1);
    // The top of a frame sees `buttons` down over the map cell at (x, y) once, so the
    // cell is painted (1) or erased (2) once; two frames. Returns the top poll of the
    // frame that paints.
    int paint(int x, int y, int buttons = 1);
    // The wheel turned by `notches` (up positive) with the pointer at (x, y),
    // seen by the top of the second frame added here; returns that top poll.
    // Every input added later keeps the wheel where it is (as raw ones do too).
    int wheel(int x, int y, int notches);
    // Any input, for the frames of handlers that poll on their own.
    void raw(const Input& input);
    // Declares that the next poll is the top of an editor frame again, after the
    // polls of a handler (a screen, a release wait) that poll on their own.
    void resume_editor();

    int polls() const { return polls_; }
    const std::vector<Input>& inputs() const { return inputs_; }
    // Hands the script to the scripted door.
    void install() const;

private:
    void add(Input input);
    void require_frame_top() const;
    std::vector<Input> inputs_;
    int polls_ = 0;
    int top_parity_ = 0;
    int wheel_ = 0;  // parity of the polls at the top of editor frames
};

// The shown frame taken right after poll `poll` (an editor frame with top poll P
// is shown after poll P + 1) among `kept`, by default the frames the door keeps;
// null when it is not among them.
const Frame* frame_after_poll(int poll, const std::vector<Frame>& kept = frames());
// The same frame, for tests that need it: throws when it was not kept. With
// TARVILO_KEEP_TMP set it is also written into the working directory as frame<poll>.png.
const Frame& frame_shown_after(int poll);
// The shown frame of the editor frame whose top poll is `top_poll`, written as
// frame<top_poll>.png with TARVILO_KEEP_TMP set.
const Frame& frame_of(int top_poll);

// Writes a tile-set image into the working directory and makes it the chosen one
// before the menu's first poll, as the graphics file chooser would.
void use_tileset(const std::string& name, int tile_w, int tile_h, int cols, int rows);

}  // namespace harness
