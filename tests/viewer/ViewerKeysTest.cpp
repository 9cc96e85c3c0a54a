// The viewer's file keys through the fake platform's message queue and the recording fake driver:
// Page Down / N and Page Up / P move through the files; one that fails is named once each time
// and passed over while the scene shown stays.
#include "viewer/ViewerApplication.h"
#include "viewer/ViewerEntry.h"

#include "app/AppFixture.h"
#include "scene/MeshFrame.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>

// The tools' library reports through this; here only the sample writer could, and its problem is
// also returned.
void ToolError(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

namespace {

class ViewerKeysTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        sample.Enter();
        std::filesystem::copy_file("2.MES", "b.MES");
        std::FILE* bad = std::fopen("bad.MES", "wb");
        std::fputs("not a scene", bad);
        std::fclose(bad);
    }

    // Posts the keys and a quit message, then runs the loop; what the viewer wrote on stderr.
    std::string Run(CViewerApplication& viewer, const std::vector<int>& keys) {
        for (int key : keys)
            PostMessageA(mainWindow, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
        PostQuitMessage(0);
        ViewerOptions options;
        int32_t       frames = 0;
        testing::internal::CaptureStderr();
        RunViewerLoop(viewer, options, false, &frames);
        return testing::internal::GetCapturedStderr();
    }

    SampleFolder sample;
};

TEST_F(ViewerKeysTest, PageKeysAndNAndPMoveThroughTheFilesPassingOverOneThatFails) {
    FrameWnd frame;
    ASSERT_TRUE(frame.Create("Vorn Test", nullptr, 800, 600));
    CViewerApplication viewer;
    for (const char* name : {"2.MES", "bad.MES", "b.MES"})
        viewer.options.files.push_back(MakeViewerFile(name));
    ASSERT_TRUE(viewer.Create(frame.GetDeviceContext(), 800, 600, 16)) << viewer.failure;
    EXPECT_EQ(viewer.Shown().sceneFile, "2.MES");

    const std::string badLine =
        "vorn-demo: bad.MES is not a valid mesh scene (vorn-tool validate names the problem)\n";
    struct Step {
        std::vector<int> keys;
        size_t           shown, current;
        const char*      scene;
        std::string      err;
    } steps[] = {
        {{VK_NEXT}, 0, 1, "2.MES", badLine}, // passed over: the sample stays
        {{'N'}, 2, 2, "b.MES", ""},
        {{VK_PRIOR}, 2, 1, "b.MES", badLine},
        {{'P'}, 0, 0, "2.MES", ""},
        {{'P'}, 2, 2, "b.MES", ""},                   // round from the first to the last
        {{VK_NEXT, VK_NEXT}, 0, 1, "2.MES", badLine}, // round to the first, then past it
    };
    for (const Step& step : steps) {
        std::string err = Run(viewer, step.keys);
        EXPECT_EQ(viewer.Shown().index, step.shown) << step.scene;
        EXPECT_EQ(viewer.Current(), step.current) << step.scene;
        EXPECT_EQ(viewer.Shown().sceneFile, step.scene);
        EXPECT_EQ(err, step.err) << step.scene;
        ASSERT_NE(viewer.scene, nullptr);
        EXPECT_GT(viewer.scene->meshCount, 0);
    }
    viewer.Release();
    EXPECT_EQ(CKernel::materialList, nullptr);
}

TEST_F(ViewerKeysTest, WithOneFileThePageKeysKeepIt) {
    FrameWnd frame;
    ASSERT_TRUE(frame.Create("Vorn Test", nullptr, 800, 600));
    CViewerApplication viewer;
    viewer.options.files.push_back(MakeViewerFile("2.MES"));
    ASSERT_TRUE(viewer.Create(frame.GetDeviceContext(), 800, 600, 16)) << viewer.failure;
    CMeshFrame* before = viewer.scene;
    EXPECT_EQ(Run(viewer, {VK_NEXT, 'P'}), "");
    EXPECT_EQ(viewer.scene, before); // not even read again
}

} // namespace
