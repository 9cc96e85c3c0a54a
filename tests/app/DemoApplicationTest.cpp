// CDemoApplication on the fake platform and the recording fake driver, in a folder holding the
// sample content: loading and attaching, what a failed start leaves, the clock and its 0.1 s
// limit, --at holding the animation, an animation that does not fit, drawing and teardown.
#include "AppFixture.h"

#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "render/Camera.h"
#include "render/Rasterizer.h"
#include "scene/KeyNode.h"
#include "scene/Mesh.h"
#include "scene/MeshFrame.h"
#include "tools/Commands.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

// The tools' library reports through this; here only the sample writer could, and its problem is
// also returned.
void ToolError(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("vorn_app_tests: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
}

namespace {

using Texts = std::vector<std::string>;

class DemoApplicationTest : public SampleAppFixture {
protected:
    void SetUp() override {
        SampleAppFixture::SetUp();
        deviceContext = MakeWindow();
        ASSERT_NE(deviceContext, nullptr);
    }

    // The clock moves to this many milliseconds, then one frame's Update.
    static void UpdateAt(CDemoApplication& demo, int64_t milliseconds) {
        FakeSetPerformanceCounter(milliseconds);
        demo.Update();
    }
    // The translation of a node's world matrix.
    static Vector3 Place(const CDemoApplication& demo, int node) {
        const float* m = demo.scene->nodeMatrices[node].m;
        return Vector3{m[3], m[7], m[11]};
    }
    static std::vector<Matrix34> Matrices(const CDemoApplication& demo) {
        return {demo.scene->nodeMatrices, demo.scene->nodeMatrices + demo.scene->nodeCount};
    }
    static bool Same(const std::vector<Matrix34>& a, const std::vector<Matrix34>& b) {
        return a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), a.size() * sizeof(Matrix34)) == 0;
    }

    HDC deviceContext = nullptr;
};

#define EXPECT_AT(place, key)                                                                      \
    do {                                                                                           \
        Vector3 p_ = (place), k_ = (key);                                                          \
        EXPECT_NEAR(p_.x, k_.x, 1e-5f);                                                            \
        EXPECT_NEAR(p_.y, k_.y, 1e-5f);                                                            \
        EXPECT_NEAR(p_.z, k_.z, 1e-5f);                                                            \
    } while (0)

TEST_F(DemoApplicationTest, CreateLoadsBothFilesAndAttachesTheAnimation) {
    CDemoApplication demo;
    ASSERT_TRUE(demo.Create(deviceContext, 800, 600, 16)) << demo.failure;
    EXPECT_EQ(demo.failure, nullptr);
    EXPECT_EQ(demo.warning, nullptr);
    ASSERT_NE(demo.scene, nullptr);
    ASSERT_NE(demo.animation, nullptr);
    EXPECT_STREQ(demo.scene->GetName(), "2.MES");
    EXPECT_STREQ(demo.animation->GetName(), "2.KNX");
    EXPECT_EQ(demo.scene->nodeCount, 7);
    EXPECT_EQ(demo.scene->keyFrame, demo.animation);
    EXPECT_EQ(demo.animation->currentFrame, 0.0f);
    EXPECT_EQ(fakegl::Count("glGenTextures"), 5); // the font's, then the scene's four
}

TEST_F(DemoApplicationTest, AMissingSceneStopsBeforeTheAnimation) {
    std::remove("2.MES");
    CDemoApplication demo;
    EXPECT_FALSE(demo.Create(deviceContext, 800, 600, 16));
    EXPECT_STREQ(demo.failure, "2.MES could not be opened: No such file or directory");
    ASSERT_NE(demo.scene, nullptr); // made, named, empty: Release deletes it
    EXPECT_EQ(demo.scene->nodeCount, 0);
    EXPECT_EQ(demo.animation, nullptr);
    demo.Release();
    EXPECT_EQ(demo.scene, nullptr);
    EXPECT_EQ(demo.rasterizer, nullptr);
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0);
}

// The clock counts from the timer start in Create (at 10 s): the first frame, 0.5 s later, is
// limited to 0.1 s, 3 frames; so is the next 0.5 s frame; a 0.05 s frame is 1.5. Each pose is the
// key at the clock's frame.
TEST_F(DemoApplicationTest, TheClockMovesAtMostATenthOfASecondPerFrameAndTheSceneFollows) {
    CDemoApplication demo;
    ASSERT_TRUE(demo.Create(deviceContext, 800, 600, 16)) << demo.failure;
    const PoseKey* root = demo.animation->GetTracks()[0].GetKeys();
    struct Step {
        int64_t milliseconds;
        float   frame;
    } steps[] = {{10500, 3.0f}, {11000, 6.0f}, {11050, 7.5f}, {11550, 10.5f}};
    for (const Step& step : steps) {
        UpdateAt(demo, step.milliseconds);
        EXPECT_NEAR(demo.animation->currentFrame, step.frame, 1e-4f) << step.milliseconds;
        EXPECT_DOUBLE_EQ(CDemoApplication::lastAnimationTime, (step.milliseconds - 10000) / 1e3);
    }
    UpdateAt(demo, 11550); // no time: the same frame, 10.5
    EXPECT_AT(Place(demo, 0), (Vector3{(root[10].position.x + root[11].position.x) / 2,
                                       (root[10].position.y + root[11].position.y) / 2,
                                       (root[10].position.z + root[11].position.z) / 2}));
    UpdateAt(demo, 11600); // 0.05 s on: frame 12
    EXPECT_AT(Place(demo, 0), root[12].position);
}

// After 30 days of uptime (a 10 MHz counter near 2.6e13, whose raw reading in single precision
// comes in steps of 1/4 s) every 1/60 s frame still moves the animation by 1/60 s, half a frame.
TEST_F(DemoApplicationTest, AFrameStepStaysExactAfterWeeksOfUptime) {
    ForgetAppTimer();
    const int64_t start = 30LL * 24 * 3600 * 10000000;
    FakeSetPerformanceFrequency(10000000);
    FakeSetPerformanceCounter(start);
    CDemoApplication demo;
    ASSERT_TRUE(demo.Create(deviceContext, 800, 600, 16)) << demo.failure;
    demo.Update();
    ASSERT_EQ(demo.animation->currentFrame, 0.0f);
    for (int frame = 1; frame <= 20; ++frame) {
        float before = demo.animation->currentFrame;
        FakeSetPerformanceCounter(start + frame * 10000000LL / 60);
        demo.Update();
        float seconds = (demo.animation->currentFrame - before) / demo.animation->framesPerSecond;
        EXPECT_NEAR(seconds, 1.0f / 60, 1e-4f) << frame;
    }
}

TEST_F(DemoApplicationTest, AtHoldsTheAnimationAtItsTimeWrappedOverTheLoop) {
    struct Case {
        float seconds, frame; // the sample loops over 120 frames, 4 s
    } cases[] = {{0, 0},        {1.5f, 45},    {4, 0},         {5, 30},
                 {0.01f, 0.3f}, {1000.5f, 15}, {3.99f, 119.7f}};
    for (const Case& c : cases) {
        SetUp();
        CDemoApplication demo;
        demo.holdAnimation = true;
        demo.holdSeconds = c.seconds;
        ASSERT_TRUE(demo.Create(deviceContext, 800, 600, 16)) << demo.failure;
        EXPECT_NEAR(demo.animation->currentFrame, c.frame, 1e-3f) << c.seconds;
        UpdateAt(demo, 10000);
        std::vector<Matrix34> first = Matrices(demo);
        UpdateAt(demo, 10500); // the wall clock moves, the animation stays
        EXPECT_NEAR(demo.animation->currentFrame, c.frame, 1e-3f) << c.seconds;
        EXPECT_TRUE(Same(first, Matrices(demo))) << c.seconds;
        float whole = std::round(c.frame);
        if (whole == c.frame)
            EXPECT_AT(Place(demo, 0),
                      demo.animation->GetTracks()[0].GetKeys()[static_cast<int>(whole)].position);
    }
}

TEST_F(DemoApplicationTest, AnAnimationThatDoesNotFitLeavesTheSceneAtRest) {
    WriteSampleAnimationWithoutLastTrack();

    CDemoApplication demo;
    ASSERT_TRUE(demo.Create(deviceContext, 800, 600, 16)) << demo.failure;
    EXPECT_EQ(demo.scene->keyFrame, nullptr);
    ASSERT_NE(demo.warning, nullptr);
    EXPECT_NE(std::strstr(demo.warning, "6 tracks of 121 frames"), nullptr) << demo.warning;
    EXPECT_NE(std::strstr(demo.warning, "7 nodes of 2.MES"), nullptr) << demo.warning;
    UpdateAt(demo, 10000);
    std::vector<Matrix34> first = Matrices(demo);
    UpdateAt(demo, 10100);
    EXPECT_NEAR(demo.animation->currentFrame, 3.0f, 1e-4f); // the clock runs beside the scene
    EXPECT_TRUE(Same(first, Matrices(demo)));
    EXPECT_AT(Place(demo, 0), demo.scene->nodes[0].GetPose().position);
}

TEST_F(DemoApplicationTest, RenderDrawsTheSceneInsideTheFrame) {
    CDemoApplication demo;
    ASSERT_TRUE(demo.Create(deviceContext, 800, 600, 16)) << demo.failure;
    demo.Update();
    fakegl::ClearCalls();
    demo.Render();
    Texts calls = fakegl::Texts();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)");
    EXPECT_EQ(fakegl::Count("glInterleavedArrays"), demo.scene->meshCount);
    EXPECT_GT(fakegl::Count("glDrawElements"), demo.scene->meshCount - 1);
    size_t camera = 0, firstMesh = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].compare(0, 12, "glTranslatef") == 0 && !camera)
            camera = i;
        if (calls[i].compare(0, 19, "glInterleavedArrays") == 0 && !firstMesh)
            firstMesh = i;
    }
    EXPECT_GT(firstMesh, camera);
    EXPECT_GT(camera, 0u);
}

// The default view keeps the fixed clipping planes; a framed one puts them around the scene,
// which then lies between them in depth, its nearest point at least twice the near distance.
TEST_F(DemoApplicationTest, AFramedViewSetsTheClippingPlanesAroundTheScene) {
    CDemoApplication demo;
    ASSERT_TRUE(demo.Create(deviceContext, 800, 600, 16)) << demo.failure;
    auto frustum = [&] {
        fakegl::ClearCalls();
        demo.Render();
        for (const fakegl::Call& call : fakegl::Calls())
            if (std::strcmp(call.Name(), "glFrustum") == 0)
                return std::pair<double, double>{call.args[4].real, call.args[5].real};
        ADD_FAILURE() << "no glFrustum";
        return std::pair<double, double>{};
    };
    EXPECT_EQ(frustum(), (std::pair<double, double>{1.0, 5000.0}));

    demo.FitView();
    auto [nearPlane, farPlane] = frustum();
    EXPECT_EQ(nearPlane, demo.rasterizer->nearPlane);
    EXPECT_EQ(farPlane, demo.rasterizer->farPlane);
    float nearest = 1e30f, farthest = 0.0f;
    for (int32_t m = 0; m < demo.scene->meshCount; ++m)
        for (int32_t v = 0; v < demo.scene->meshes[m].vertexCount; ++v) {
            float depth = demo.camera->distance - demo.scene->meshes[m].vertices[v].z;
            nearest = std::fmin(nearest, depth), farthest = std::fmax(farthest, depth);
        }
    EXPECT_GE(nearest, 2.0 * nearPlane - 1e-4);
    EXPECT_LT(farthest, farPlane);
}

TEST_F(DemoApplicationTest, TeardownFreesSceneAndAnimationBeforeTheDeviceAndRunsAgainHarmlessly) {
    CDemoApplication* demo = new CDemoApplication();
    ASSERT_TRUE(demo->Create(deviceContext, 800, 600, 16)) << demo->failure;
    GuardEverySlot();
    lateCalls.clear();
    fakegl::ClearCalls();

    demo->Release();
    EXPECT_EQ(demo->scene, nullptr);
    EXPECT_EQ(demo->animation, nullptr);
    EXPECT_EQ(CKernel::materialList, nullptr);
    EXPECT_EQ(CKernel::textureList, nullptr);
    Texts expected(5, "glDeleteTextures(1, ptr)"); // the scene's four and the font's
    expected.push_back("wglMakeCurrent(null, null)");
    expected.push_back("wglDeleteContext(ptr)");
    EXPECT_EQ(fakegl::Texts(), expected);
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0);

    fakegl::ClearCalls();
    FakePlatformClearCalls();
    demo->Release(); // the explicit call, then the destructors: nothing is left to free
    delete demo;
    EXPECT_TRUE(fakegl::Calls().empty());
    EXPECT_TRUE(PlatformCalls({"FreeLibrary", "Delete"}).empty());
    EXPECT_TRUE(lateCalls.empty()) << lateCalls.front();
}

} // namespace
