// The OpenGL upload of a picture made in memory into a bitmap's texture.
#include "views/texture_upload.h"

#include "core/editor_state.h"

#include <allegro5/allegro_opengl.h>

namespace {

// The OpenGL calls that put a picture into a texture, found at run time.
struct TextureUpload {
    // The display the pointers below were looked up for.
    ALLEGRO_DISPLAY* owner = nullptr;
    void(APIENTRY* get_integer)(GLenum, GLint*) = nullptr;
    void(APIENTRY* bind)(GLenum, GLuint) = nullptr;
    void(APIENTRY* sub_image)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    bool found() const { return get_integer && bind && sub_image; }
};
TextureUpload gl;

bool texture_upload_found() {
    // One lookup per display, even when it fails: the assignment stores the new owner and clears
    // all three pointers, so a display without OpenGL leaves found() false.
    if (gl.owner != display) {
        gl = {display};
        if (al_get_display_flags(display) & ALLEGRO_OPENGL) {
            gl.get_integer = reinterpret_cast<decltype(gl.get_integer)>(al_get_opengl_proc_address("glGetIntegerv"));
            gl.bind = reinterpret_cast<decltype(gl.bind)>(al_get_opengl_proc_address("glBindTexture"));
            gl.sub_image = reinterpret_cast<decltype(gl.sub_image)>(al_get_opengl_proc_address("glTexSubImage2D"));
        }
    }
    return gl.found();
}

}  // namespace

bool texture_upload_ready(ALLEGRO_BITMAP* bitmap) { return texture_upload_found() && al_get_opengl_texture(bitmap); }

// Calls the pointers unchecked, so texture_upload_ready must have returned true for this bitmap on
// the current display first.
void upload_texture(ALLEGRO_BITMAP* bitmap, const void* pixels) {
    const int width = al_get_bitmap_width(bitmap), height = al_get_bitmap_height(bitmap);
    GLint bound = 0;
    gl.get_integer(GL_TEXTURE_BINDING_2D, &bound);
    gl.bind(GL_TEXTURE_2D, al_get_opengl_texture(bitmap));
    // This pair of format and type reads each 32-bit value as alpha, red, green, blue from the top
    // byte down, whatever the machine's byte order. It replaces existing texels and allocates
    // nothing.
    gl.sub_image(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    gl.bind(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}
