// The framebuffer-object functions that multisampled drawing needs (GL_EXT_framebuffer_object,
// GL_EXT_framebuffer_multisample and GL_EXT_framebuffer_blit, or GL_ARB_framebuffer_object and
// OpenGL 3.0, which hold all three), fetched by name through wglGetProcAddress into pointers of
// their own: the entry-point table's extension slots stay as they are. It makes no framebuffer
// (render/Rasterizer.h does) and detects nothing else.
#pragma once

#include "gl/EntryPoints.h"

#include <cstdint>

namespace vorn {

// The function type of each: PFN_glBindFramebufferEXT and so on.
#define VORN_GL_FRAMEBUFFER_TYPE(ret, name, params, types) typedef ret(APIENTRY* PFN_##name) params;
VORN_GL_FRAMEBUFFER_FUNCTIONS(VORN_GL_FRAMEBUFFER_TYPE)
#undef VORN_GL_FRAMEBUFFER_TYPE

// The functions themselves; null until InitGLFramebuffers finds them all.
#define VORN_GL_FRAMEBUFFER_POINTER(ret, name, params, types) extern PFN_##name name;
VORN_GL_FRAMEBUFFER_FUNCTIONS(VORN_GL_FRAMEBUFFER_POINTER)
#undef VORN_GL_FRAMEBUFFER_POINTER

} // namespace vorn

#define VORN_GL_FRAMEBUFFER_USE(ret, name, params, types) using vorn::name;
VORN_GL_FRAMEBUFFER_FUNCTIONS(VORN_GL_FRAMEBUFFER_USE)
#undef VORN_GL_FRAMEBUFFER_USE

// On the current context: when the driver offers the three extensions (or their ARB or core
// form), fetches each function by its EXT name, else by its core name (the same function without
// the suffix), and returns the most samples per pixel that a renderbuffer can have
// (GL_MAX_SAMPLES_EXT). 0, with every pointer null, when something is missing or a renderbuffer
// cannot have two samples. Each call looks anew: another context may hand out other addresses.
int32_t InitGLFramebuffers();
// Every pointer null, as at program start.
void ForgetGLFramebuffers();
