// The GL entry-point table: one function pointer per bound function, each named and typed as its
// standard declares it, so that engine code calls glClear(...) or wglMakeCurrent(...) plainly.
// The slots live in namespace vorn (the system GL library exports the same names) and are brought
// out by using-declarations. This file only declares the table; gl/Driver.h fills its core part,
// gl/Extensions.h its extension part.
#pragma once

#include "gl/GLTypes.h"
#include "gl/gen/GLEnums.h"
#include "gl/gen/GLFunctions.h"

// Every slot in binding order: OpenGL 1.1, WGL, pixel format and swap, extensions.
#define VORN_GL_ALL_FUNCTIONS(X)                                                                   \
    VORN_GL_CORE_FUNCTIONS(X)                                                                      \
    VORN_GL_WGL_FUNCTIONS(X)                                                                       \
    VORN_GL_PIXEL_FORMAT_FUNCTIONS(X)                                                              \
    VORN_GL_EXTENSION_FUNCTIONS(X)

namespace vorn {

// The function type of each slot: PFN_glClear and so on.
#define VORN_GL_DECLARE_TYPE(ret, name, params, types) typedef ret(APIENTRY* PFN_##name) params;
VORN_GL_ALL_FUNCTIONS(VORN_GL_DECLARE_TYPE)
#undef VORN_GL_DECLARE_TYPE

// The slots themselves; all null at start.
#define VORN_GL_DECLARE_SLOT(ret, name, params, types) extern PFN_##name name;
VORN_GL_ALL_FUNCTIONS(VORN_GL_DECLARE_SLOT)
#undef VORN_GL_DECLARE_SLOT

// Slot numbers, in binding order, for loops over the table.
enum GLSlot {
#define VORN_GL_SLOT_NUMBER(ret, name, params, types) GLSlot_##name,
    VORN_GL_ALL_FUNCTIONS(VORN_GL_SLOT_NUMBER)
#undef VORN_GL_SLOT_NUMBER
        GLSlotCount
};

constexpr int GLSlotCoreFirst = 0;                                // the 336 OpenGL 1.1 slots
constexpr int GLSlotWglFirst = GLSlot_wglCopyContext;             // the five WGL slots
constexpr int GLSlotPixelFormatFirst = GLSlot_wglSwapBuffers;     // the four pixel-format slots
constexpr int GLSlotExtensionFirst = GLSlot_glAddSwapHintRectWIN; // the extension slots

// A slot's value without its type, as GetProcAddress hands it out.
typedef void(APIENTRY* GLProc)();

extern const char* const glSlotNames[GLSlotCount];          // "glAccum", ...
extern const char* const glSlotParameterTypes[GLSlotCount]; // "GLenum,GLfloat", ...

// Converts an address from GetProcAddress or wglGetProcAddress to a function type (through
// GLProc, the type that converts to any other without complaint).
template <typename Function, typename Address> Function ProcAs(Address address) {
    return reinterpret_cast<Function>(reinterpret_cast<GLProc>(address));
}

// Stores address (converted to the slot's type) in a slot; an unknown slot number does nothing.
void   SetGLSlot(int slot, GLProc address);
GLProc GetGLSlot(int slot); // null for an unknown slot number
// The slot number of a standard name, or -1.
int FindGLSlot(const char* name);

} // namespace vorn

#define VORN_GL_USE_SLOT(ret, name, params, types) using vorn::name;
VORN_GL_ALL_FUNCTIONS(VORN_GL_USE_SLOT)
#undef VORN_GL_USE_SLOT
