// A recording fake OpenGL driver for tests: one recorder per slot of the entry-point table, and per
// framebuffer function of gl/Framebuffers.h (which wglGetProcAddress hands out), that logs the
// call's name and arguments and gives a plain answer, settable where tests need it (glGetString,
// glGetIntegerv, any function's return value, the described pixel format). It does not draw, keep
// GL state or copy what pointer arguments point to.
#pragma once

#include "gl/EntryPoints.h"
#include "platform/ModuleRegistry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fakegl {

struct Arg {
    enum Kind { Integer, Real, Pointer } kind;
    int64_t     integer; // integers, enums, booleans
    double      real;    // GLfloat, GLdouble and their clamped kinds
    const void* pointer; // pointers and handles
};

struct Call {
    int slot; // vorn::GLSlot_..., or from vorn::GLSlotCount on a framebuffer function's
    std::vector<Arg> args;

    const char* Name() const;
    // "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)", "glClearColor(0.2, 0.2, 0.2, 1)":
    // enums and bits by name (in hex when they have none), reals with %g, other integers in
    // decimal, pointers and handles as "null" or "ptr".
    std::string Text() const;
};

// Back to program start: the binding state of gl/Driver.h, gl/Extensions.h and gl/Context.h
// cleared, every slot null and the framebuffer functions too. The driver library, if loaded, is not
// released.
void ForgetBinding();
// Registers the recorders as "OPENGL32.DLL" and loads driver 0 through LoadGLDriver, so that
// the pixel-format slots come from the platform's GDI32; LoadGLDriver's result.
int32_t LoadFakeDriver();

// Fills every slot of the table with its recorder (one loop over the list), empties the log and
// restores the default answers. Does not touch the binding state of gl/Driver.h.
void Install();
// The recorders of the core, WGL and pixel-format slots as a library's exports, for
// PlatformRegisterModule("OPENGL32.DLL", fakegl::Exports()); names in omit are left out, so that
// the loader finds them missing. Extension entry points and the framebuffer functions come through
// wglGetProcAddress, the latter by their EXT names and by their core names alike.
std::vector<PlatformExport> Exports(const std::vector<std::string>& omit = {});
vorn::GLProc                Recorder(int slot); // the recorder of a slot (or Call::slot), or null

const std::vector<Call>& Calls(); // every recorded call, in order
void                     ClearCalls();
std::vector<std::string> Texts();                 // Text() of every call
std::vector<std::string> Texts(const char* name); // Text() of the calls of one function
int                      Count(const char* name); // how often a function was called

// Back to the default answers: a "1.1" driver named "Vorn fake" with no extensions and 1024-texel
// textures, texture, framebuffer and renderbuffer names 1, 2, 3, ..., complete framebuffers, a
// double-buffered 24-bit RGBA format (flags below), and 0 or TRUE from every other function.
void Reset();
void SetString(GLenum name, const char* value); // null makes glGetString answer null
void SetInteger(GLenum name, GLint value);
void SetIntegers(GLenum name, const std::vector<GLint>& values); // glGetIntegerv writes them all
void SetReturn(const char* function, int64_t value);             // overrides any function's answer
void HideProc(const char* name); // wglGetProcAddress answers null for it
void SetPixelFormatFlags(DWORD flags);

} // namespace fakegl
