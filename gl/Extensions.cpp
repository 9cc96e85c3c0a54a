// Extension detection over the generated list of extensions and their entry points. A name
// counts as offered when it occurs anywhere in the extension string (a plain substring search,
// so "GL_EXT_vertex_array_bgra" also offers "GL_EXT_vertex_array").
#include "gl/Extensions.h"

#include <cstring>

#define VORN_GL_DEFINE_FLAG(name, first, count) int32_t has_##name = 0;
VORN_GL_EXTENSIONS(VORN_GL_DEFINE_FLAG)
#undef VORN_GL_DEFINE_FLAG

int32_t maxTextureSize = 0;
int32_t maxTextureUnits = 0;

namespace {

struct ExtensionRow {
    const char* name;
    int32_t*    flag;
    int         firstSlot;
    int         count;
};

const ExtensionRow rows[] = {
#define VORN_GL_EXTENSION_ROW(name, first, count)                                                  \
    {#name, &has_##name, vorn::GLSlotExtensionFirst + (first), count},
    VORN_GL_EXTENSIONS(VORN_GL_EXTENSION_ROW)
#undef VORN_GL_EXTENSION_ROW
};
constexpr int rowCount = sizeof rows / sizeof rows[0];

int RowOf(const int32_t* flag) {
    for (int i = 0; i < rowCount; ++i)
        if (rows[i].flag == flag)
            return i;
    return -1;
}

// Three rows are looked at only when another extension was found earlier in the same walk.
bool Eligible(const ExtensionRow& row, const bool* found) {
    if (row.flag == &has_GL_ATI_element_array || row.flag == &has_GL_ATI_map_object_buffer)
        return found[RowOf(&has_GL_ATI_vertex_array_object)];
    if (row.flag == &has_GL_NV_fence)
        return found[RowOf(&has_GL_NV_vertex_array_range)];
    return true;
}

void FetchEntryPoints(const ExtensionRow& row) {
    if (!wglGetProcAddress)
        return; // reported when the driver loaded; the slots stay null
    for (int slot = row.firstSlot; slot < row.firstSlot + row.count; ++slot)
        vorn::SetGLSlot(slot,
                        vorn::ProcAs<vorn::GLProc>(wglGetProcAddress(vorn::glSlotNames[slot])));
}

// The state that comes with an extension.
void ApplyAction(const ExtensionRow& row) {
    if (row.flag == &has_GL_EXT_cull_vertex) {
        if (glEnable)
            glEnable(GL_CULL_VERTEX_EXT);
        if (glCullParameterfvEXT) {
            GLfloat eyeAtInfinity[4] = {0.0f, 0.0f, 1.0f, 0.0f}; // along +z
            glCullParameterfvEXT(GL_CULL_VERTEX_EYE_POSITION_EXT, eyeAtInfinity);
        }
    } else if (row.flag == &has_GL_ARB_multitexture) {
        if (glGetIntegerv)
            glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &maxTextureUnits);
    } else if (row.flag == &has_WGL_EXT_swap_control) {
        if (wglSwapIntervalEXT)
            wglSwapIntervalEXT(1); // each swap waits for one retrace
    }
}

} // namespace

// The core slots used here were reported at load time when the driver lacked them; an empty one
// is skipped rather than called.
void InitGLExtensions() {
    const char* extensions =
        glGetString ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
    if (extensions) {
        bool found[rowCount] = {};
        for (int i = 0; i < rowCount; ++i) {
            const ExtensionRow& row = rows[i];
            if (!Eligible(row, found) || !std::strstr(extensions, row.name))
                continue;
            found[i] = true;
            FetchEntryPoints(row);
            *row.flag = 1;
            ApplyAction(row);
        }
    }
    if (glGetIntegerv)
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
}
