// The framebuffer-object functions: whether the driver offers them, and their fetch by name.
#include "gl/Framebuffers.h"

#include <cstdlib>
#include <cstring>

namespace vorn {

#define VORN_GL_FRAMEBUFFER_DEFINE(ret, name, params, types) PFN_##name name = nullptr;
VORN_GL_FRAMEBUFFER_FUNCTIONS(VORN_GL_FRAMEBUFFER_DEFINE)
#undef VORN_GL_FRAMEBUFFER_DEFINE

} // namespace vorn

namespace {

// Whether name is one of the space-separated words of list (a whole word, so that
// "GL_EXT_framebuffer_multisample_blit_scaled" does not offer "GL_EXT_framebuffer_multisample").
bool Listed(const char* list, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length) {
        bool starts = at == list || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

// OpenGL 3.0 and later have the three extensions in their core.
bool VersionHasFramebuffers() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::atoi(version) >= 3;
}

bool Offered() {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions && Listed(extensions, "GL_EXT_framebuffer_object") &&
        Listed(extensions, "GL_EXT_framebuffer_multisample") &&
        Listed(extensions, "GL_EXT_framebuffer_blit"))
        return true;
    return (extensions && Listed(extensions, "GL_ARB_framebuffer_object")) ||
           VersionHasFramebuffers();
}

// The function by its EXT name, else by that name without the suffix.
vorn::GLProc Fetch(const char* name) {
    vorn::GLProc address = vorn::ProcAs<vorn::GLProc>(wglGetProcAddress(name));
    char         core[64];
    size_t       length = std::strlen(name);
    if (address || length < 3 || length - 3 >= sizeof core)
        return address;
    std::memcpy(core, name, length - 3);
    core[length - 3] = '\0';
    return vorn::ProcAs<vorn::GLProc>(wglGetProcAddress(core));
}

} // namespace

void ForgetGLFramebuffers() {
#define VORN_GL_FRAMEBUFFER_FORGET(ret, name, params, types) vorn::name = nullptr;
    VORN_GL_FRAMEBUFFER_FUNCTIONS(VORN_GL_FRAMEBUFFER_FORGET)
#undef VORN_GL_FRAMEBUFFER_FORGET
}

int32_t InitGLFramebuffers() {
    ForgetGLFramebuffers();
    if (!glGetString || !glGetIntegerv || !wglGetProcAddress || !Offered())
        return 0;
    bool found = true;
#define VORN_GL_FRAMEBUFFER_FETCH(ret, name, params, types)                                        \
    vorn::name = reinterpret_cast<vorn::PFN_##name>(Fetch(#name));                                 \
    found = found && vorn::name;
    VORN_GL_FRAMEBUFFER_FUNCTIONS(VORN_GL_FRAMEBUFFER_FETCH)
#undef VORN_GL_FRAMEBUFFER_FETCH
    GLint most = 0;
    if (found)
        glGetIntegerv(GL_MAX_SAMPLES_EXT, &most);
    if (most < 2) {
        ForgetGLFramebuffers();
        return 0;
    }
    return most;
}
