// Extension detection: the 33 known extensions looked for in the driver's extension string, the
// entry points of the offered ones fetched into the table's extension slots, the state that three
// of them bring, and the largest texture size. Callers test a flag (or the slot) before calling an
// extension slot. It does not read a WGL extension string.
#pragma once

#include "gl/EntryPoints.h"

#include <cstdint>

// One flag per extension, has_ followed by its name; only ever set, never cleared.
#define VORN_GL_DECLARE_FLAG(name, first, count) extern int32_t has_##name;
VORN_GL_EXTENSIONS(VORN_GL_DECLARE_FLAG)
#undef VORN_GL_DECLARE_FLAG

extern int32_t maxTextureSize;  // GL_MAX_TEXTURE_SIZE of the last context set up
extern int32_t maxTextureUnits; // GL_MAX_TEXTURE_UNITS_ARB; 0 without GL_ARB_multitexture

// Reads GL_EXTENSIONS once and sets flags, slots and state; needs a loaded driver and a current
// context. Without an extension string it detects nothing but still queries maxTextureSize.
void InitGLExtensions();
