// Extension detection against the recording fake driver: the substring rule, the conditional
// rows, the state that comes with three extensions and the texture-size query.
#include "gl/Extensions.h"

#include "gl/fake/FakeGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The fake driver installed in every core slot, the extension slots empty as after a load.
void InstallCoreOnly() {
    // Puts the recorders in every slot, then clears the extension slots so detection has to fetch
    // each of them through wglGetProcAddress, as after a real load.
    fakegl::ForgetBinding();
    fakegl::Install();
    for (int slot = vorn::GLSlotExtensionFirst; slot < vorn::GLSlotCount; ++slot)
        vorn::SetGLSlot(slot, nullptr);
}

class ExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override { InstallCoreOnly(); }
    // Sets the extension string the fake driver reports, then runs detection against it.
    void Detect(const char* extensions) {
        fakegl::SetString(GL_EXTENSIONS, extensions);
        InitGLExtensions();
    }
};

// A plain substring test: GL_EXT_vertex_array is found inside GL_EXT_vertex_array_bgra and fetches
// its nine entry points, glArrayElementEXT through glVertexPointerEXT.
TEST_F(ExtensionsTest, ANameCountsWhereverItOccurs) {
    Detect("GL_ARB_foo GL_EXT_vertex_array_bgra");
    EXPECT_EQ(has_GL_EXT_vertex_array, 1);
    std::vector<std::string> fetched = fakegl::Texts("wglGetProcAddress");
    EXPECT_EQ(fetched.size(), 9u);
    for (int slot = vorn::GLSlot_glArrayElementEXT; slot <= vorn::GLSlot_glVertexPointerEXT; ++slot)
        EXPECT_EQ(vorn::GetGLSlot(slot), fakegl::Recorder(slot)) << vorn::glSlotNames[slot];
    EXPECT_EQ(has_GL_EXT_vertex_shader, 0);
    EXPECT_EQ(glBeginVertexShaderEXT, nullptr);
}

// A hidden name leaves its slot null while the flag is still set and no box is shown; multitexture
// fetches six entry points.
TEST_F(ExtensionsTest, EntryPointsAreFetchedInListOrderAndNullsAreKept) {
    fakegl::HideProc("glClientActiveTextureARB");
    Detect("GL_ARB_multitexture");
    EXPECT_EQ(has_GL_ARB_multitexture, 1);
    EXPECT_NE(glActiveTextureARB, nullptr);
    EXPECT_EQ(glClientActiveTextureARB, nullptr);
    EXPECT_EQ(fakegl::Count("wglGetProcAddress"), 6);
    EXPECT_TRUE(PlatformMessageBoxes().empty());
}

// The ATI rows count only with GL_ATI_vertex_array_object in the same string, and GL_NV_fence only
// with GL_NV_vertex_array_range.
TEST_F(ExtensionsTest, ConditionalRowsNeedTheirParentInTheSameString) {
    struct Case {
        const char* extensions;
        int32_t     element, map, fence;
    } cases[] = {
        {"GL_ATI_element_array GL_ATI_map_object_buffer GL_NV_fence", 0, 0, 0},
        {"GL_ATI_vertex_array_object GL_ATI_element_array GL_ATI_map_object_buffer", 1, 1, 0},
        {"GL_NV_fence GL_NV_vertex_array_range", 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Reinstalled for each case because flags from an earlier detection stay set.
        InstallCoreOnly();
        Detect(c.extensions);
        EXPECT_EQ(has_GL_ATI_element_array, c.element) << c.extensions;
        EXPECT_EQ(has_GL_ATI_map_object_buffer, c.map) << c.extensions;
        EXPECT_EQ(has_GL_NV_fence, c.fence) << c.extensions;
        EXPECT_EQ(glElementPointerATI != nullptr, c.element == 1);
        EXPECT_EQ(glGenFencesNV != nullptr, c.fence == 1);
    }
}

GLfloat       cullEye[4];
// Keeps the four floats passed, then forwards to the recorder so the call still appears in the
// log.
void APIENTRY CaptureCullParameter(GLenum name, GLfloat* values) {
    std::memcpy(cullEye, values, sizeof cullEye);
    reinterpret_cast<vorn::PFN_glCullParameterfvEXT>(
        fakegl::Recorder(vorn::GLSlot_glCullParameterfvEXT))(name, values);
}
// Answers glCullParameterfvEXT with the capturing function and passes every other name to the
// recorder, so those fetches are still counted.
PROC APIENTRY GetProcCapturingCull(LPCSTR name) {
    if (std::strcmp(name, "glCullParameterfvEXT") == 0)
        return vorn::ProcAs<PROC>(&CaptureCullParameter);
    return reinterpret_cast<vorn::PFN_wglGetProcAddress>(
        fakegl::Recorder(vorn::GLSlot_wglGetProcAddress))(name);
}

// Culling is enabled before the eye position is set, and the eye (0, 0, 1, 0) has w zero, a
// direction along +z rather than a point.
TEST_F(ExtensionsTest, CullVertexEnablesCullingWithTheEyeAtInfinity) {
    wglGetProcAddress = &GetProcCapturingCull;
    Detect("GL_EXT_cull_vertex");
    EXPECT_EQ(has_GL_EXT_cull_vertex, 1);
    std::vector<std::string> texts = fakegl::Texts();
    auto enable = std::find(texts.begin(), texts.end(), "glEnable(GL_CULL_VERTEX_EXT)");
    auto cull = std::find(texts.begin(), texts.end(),
                          "glCullParameterfvEXT(GL_CULL_VERTEX_EYE_POSITION_EXT, ptr)");
    ASSERT_NE(enable, texts.end());
    ASSERT_NE(cull, texts.end());
    EXPECT_LT(enable, cull);
    EXPECT_EQ(cullEye[0], 0.0f);
    EXPECT_EQ(cullEye[1], 0.0f);
    EXPECT_EQ(cullEye[2], 1.0f);
    EXPECT_EQ(cullEye[3], 0.0f);
}

TEST_F(ExtensionsTest, CullVertexWithoutItsEntryPointOnlyEnables) {
    fakegl::HideProc("glCullParameterfvEXT");
    Detect("GL_EXT_cull_vertex");
    EXPECT_EQ(has_GL_EXT_cull_vertex, 1);
    EXPECT_EQ(fakegl::Texts("glEnable"), std::vector<std::string>{"glEnable(GL_CULL_VERTEX_EXT)"});
    EXPECT_EQ(fakegl::Count("glCullParameterfvEXT"), 0);
}

// The unit count is queried only with multitexture, 4 from the fake driver; glGetIntegerv runs
// three times, the texture size once per detection and the unit count once.
TEST_F(ExtensionsTest, MultitextureQueriesTheUnitCount) {
    Detect("GL_EXT_fog_coord");
    EXPECT_EQ(maxTextureUnits, 0);
    Detect("GL_ARB_multitexture");
    EXPECT_EQ(maxTextureUnits, 4);
    EXPECT_EQ(fakegl::Count("glGetIntegerv"), 3); // texture size twice, unit count once
}

// WGL_EXT_swap_control is looked for in the GL extension string, and finding it sets a swap
// interval of 1.
TEST_F(ExtensionsTest, SwapIntervalOnlyWhenTheGlStringOffersSwapControl) {
    Detect("GL_EXT_fog_coord");
    EXPECT_EQ(fakegl::Count("wglSwapIntervalEXT"), 0);
    Detect("GL_EXT_fog_coord WGL_EXT_swap_control");
    EXPECT_EQ(fakegl::Texts("wglSwapIntervalEXT"),
              std::vector<std::string>{"wglSwapIntervalEXT(1)"});
}

// Null and empty strings detect and fetch nothing, but the maximum texture size is still read,
// here 2048.
TEST_F(ExtensionsTest, TextureSizeIsQueriedWhateverTheString) {
    fakegl::SetInteger(GL_MAX_TEXTURE_SIZE, 2048);
    Detect(nullptr); // no extension string: nothing detected, nothing fetched
    EXPECT_EQ(maxTextureSize, 2048);
    EXPECT_EQ(fakegl::Count("wglGetProcAddress"), 0);
    EXPECT_EQ(fakegl::Texts("glGetIntegerv"),
              std::vector<std::string>{"glGetIntegerv(GL_MAX_TEXTURE_SIZE, ptr)"});
    Detect("");
    EXPECT_EQ(maxTextureSize, 2048);
}

// A space-separated string of every listed extension sets every flag and fetches each extension
// slot exactly once, 191 fetches in all.
TEST_F(ExtensionsTest, EveryExtensionOfferedSetsEveryFlagAndSlot) {
    std::string all;
#define ALL_NAMES(name, first, count) all += #name " ";
    VORN_GL_EXTENSIONS(ALL_NAMES)
#undef ALL_NAMES
    Detect(all.c_str());
#define CHECK_FLAG(name, first, count) EXPECT_EQ(has_##name, 1) << #name;
    VORN_GL_EXTENSIONS(CHECK_FLAG)
#undef CHECK_FLAG
    EXPECT_EQ(fakegl::Count("wglGetProcAddress"), vorn::GLSlotCount - vorn::GLSlotExtensionFirst);
    for (int slot = vorn::GLSlotExtensionFirst; slot < vorn::GLSlotCount; ++slot)
        EXPECT_EQ(vorn::GetGLSlot(slot), fakegl::Recorder(slot)) << vorn::glSlotNames[slot];
}

// Detection only sets flags, so an extension missing from a later string keeps its earlier 1.
TEST_F(ExtensionsTest, FlagsStaySetWhenALaterStringLacksThem) {
    Detect("GL_EXT_paletted_texture");
    Detect("GL_ARB_texture_compression");
    EXPECT_EQ(has_GL_EXT_paletted_texture, 1);
    EXPECT_EQ(has_GL_ARB_texture_compression, 1);
}

} // namespace
