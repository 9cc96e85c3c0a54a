// The framebuffer functions fetched by name against the recording fake driver: which drivers
// offer them (the three EXT extensions as whole words, the ARB one, OpenGL 3.0), the core names
// taken where the EXT ones are missing, and the most samples a renderbuffer can have.
#include "gl/Framebuffers.h"

#include "gl/fake/FakeGL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const allThree =
    "GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample GL_EXT_framebuffer_blit";

TEST(FramebuffersTest, FetchedWhereTheDriverOffersThemWithTheMostSamples) {
    struct Case {
        const char*              extensions;
        const char*              version;
        GLint                    mostSamples;
        std::vector<std::string> hidden; // names wglGetProcAddress answers null for
        int32_t                  expected;
    } cases[] = {
        {allThree, "1.5", 4, {}, 4},
        {"GL_ARB_framebuffer_object", "2.1", 8, {}, 8},
        {"", "3.0 Mesa 22.3.6", 4, {}, 4},
        {"", "4.5 (Compatibility Profile)", 16, {}, 16},
        {"GL_EXT_framebuffer_object GL_EXT_framebuffer_blit", "2.1", 4, {}, 0},
        {"GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample_blit_scaled "
         "GL_EXT_framebuffer_blit",
         "2.1",
         4,
         {},
         0},
        {allThree, "2.1", 1, {}, 0},                       // no renderbuffer with two samples
        {allThree, "2.1", 4, {"glBlitFramebufferEXT"}, 4}, // taken by its core name
        {allThree, "2.1", 4, {"glBlitFramebufferEXT", "glBlitFramebuffer"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extensions) + " / " + c.version);
        fakegl::ForgetBinding();
        fakegl::Install();
        fakegl::SetString(GL_EXTENSIONS, c.extensions);
        fakegl::SetString(GL_VERSION, c.version);
        fakegl::SetInteger(GL_MAX_SAMPLES_EXT, c.mostSamples);
        for (const std::string& name : c.hidden)
            fakegl::HideProc(name.c_str());
        EXPECT_EQ(InitGLFramebuffers(), c.expected);
        EXPECT_EQ(glBlitFramebufferEXT != nullptr, c.expected > 0);
        EXPECT_EQ(glGenFramebuffersEXT != nullptr, c.expected > 0);
        if (c.expected > 0) {
            EXPECT_EQ(fakegl::Count("wglGetProcAddress"), 10 + static_cast<int>(c.hidden.size()));
        }
    }
}

// The functions are the driver's own (its recorders here); a later look that finds none leaves
// every pointer null.
TEST(FramebuffersTest, TheFunctionsAreTheDriversAndALaterLookThatFailsClearsThem) {
    fakegl::ForgetBinding();
    fakegl::Install();
    fakegl::SetString(GL_EXTENSIONS, allThree);
    fakegl::SetInteger(GL_MAX_SAMPLES_EXT, 4);
    ASSERT_EQ(InitGLFramebuffers(), 4);
    EXPECT_EQ(fakegl::Count("wglGetProcAddress"), 10);
    glGenFramebuffersEXT(1, nullptr);
    glBlitFramebufferEXT(0, 0, 8, 8, 0, 0, 8, 8, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    EXPECT_EQ(fakegl::Texts().back(),
              "glBlitFramebufferEXT(0, 0, 8, 8, 0, 0, 8, 8, GL_COLOR_BUFFER_BIT, GL_NEAREST)");
    fakegl::SetString(GL_EXTENSIONS, "");
    EXPECT_EQ(InitGLFramebuffers(), 0);
    EXPECT_EQ(glGenFramebuffersEXT, nullptr);
}

} // namespace
