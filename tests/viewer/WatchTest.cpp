// --watch in the viewer, for real through Mesa with SDL's offscreen driver on a copy of the
// sample: a texture overwritten on disk changes the picture with no scene reload, a scene
// overwritten with a broken file keeps the last good one, and the next good write reloads it with
// the camera and the animation time kept.
#include "viewer/Watch.h"

#include "anim/KeyFrame.h"
#include "app/FrameWnd.h"
#include "render/Camera.h"
#include "resource/Kernel.h"
#include "scene/Mesh.h"
#include "scene/MeshFrame.h"
#include "viewer/Import.h"
#include "viewer/ViewerApplication.h"

#include "support/SampleFolderCopy.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

const int width = 320, height = 240;

// A solid 16 x 16 TGA of one colour, uncompressed, 24 bits.
std::vector<uint8_t> SolidTga(uint8_t red, uint8_t green, uint8_t blue) {
    ByteWriter tga;
    tga.U8(0).U8(0).U8(2).Fill(9, 0).U8(16).U8(0).U8(16).U8(0).U8(24).U8(0);
    for (int i = 0; i < 16 * 16; ++i)
        tga.U8(blue).U8(green).U8(red);
    return tga.bytes;
}

void Overwrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Pixels of a frame (RGBA, bottom row first) close to a colour.
int Count(const std::vector<uint8_t>& frame, int red, int green, int blue) {
    int count = 0;
    for (size_t i = 0; i < frame.size(); i += 4)
        count += std::abs(frame[i] - red) < 40 && std::abs(frame[i + 1] - green) < 40 &&
                 std::abs(frame[i + 2] - blue) < 40;
    return count;
}

class WatchMesaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override {
        ASSERT_TRUE(frame.Create("Vorn Test", nullptr, width, height))
            << "no window: SDL's offscreen video driver could not start";
    }
    // The viewer on the files (the sample held at 1 s by default), watched from now on.
    void Start(std::vector<ViewerFile> files = {}) {
        if (files.empty()) {
            ViewerFile file;
            file.path = sample.File("2.MES"), file.animation = sample.File("2.KNX");
            files = {file};
            application.options.holdAnimation = true, application.options.atSeconds = 1.0f;
        }
        application.options.files = files;
        ASSERT_TRUE(application.Create(frame.GetDeviceContext(), width, height, 16))
            << application.failure;
        ASSERT_TRUE(watch.Open());
        EXPECT_FALSE(watch.Poll(application)); // starts watching; nothing changed yet
    }
    void TearDown() override {
        watch.Close();
        application.Release();
        frame.Release();
    }

    std::vector<uint8_t> Draw() {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        application.capturePixels = pixels.data();
        application.Update();
        application.Render();
        application.Present();
        application.capturePixels = nullptr;
        return pixels;
    }

    SampleFolderCopy   sample;
    FrameWnd           frame;
    CViewerApplication application;
    ViewerWatch        watch;
};

TEST_F(WatchMesaTest, AnOverwrittenTextureChangesThePictureWithoutASceneReload) {
    Start();
    std::vector<uint8_t> before = Draw();
    const CMeshFrame*    scene = application.scene;
    const CMaterial*     materials = CKernel::materialList;
    ASSERT_GT(Count(before, 255, 110, 0), 1000) << "the orange paint of the arm";

    Overwrite(sample.File("PAINT.TGA"), SolidTga(0, 0, 255));
    EXPECT_TRUE(watch.Poll(application));
    EXPECT_EQ(application.scene, scene);
    EXPECT_EQ(CKernel::materialList, materials);
    std::vector<uint8_t> after = Draw();
    EXPECT_LT(Count(after, 255, 110, 0), 50);
    EXPECT_GT(Count(after, 0, 0, 255), 1000) << "the arm in the new blue";

    // Half written: the texture stays as it was, with one line; the next write tries again.
    testing::internal::CaptureStderr();
    Overwrite(sample.File("PAINT.TGA"), {0, 0, 2, 0});
    EXPECT_FALSE(watch.Poll(application));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vorn-demo: " + sample.File("PAINT.TGA") +
                  " changed but is not an image the TGA reader takes; the texture stays as it "
                  "was\n");
    EXPECT_EQ(Draw(), after);
    Overwrite(sample.File("PAINT.TGA"), SolidTga(0, 255, 0));
    EXPECT_TRUE(watch.Poll(application));
    EXPECT_GT(Count(Draw(), 0, 255, 0), 1000);
}

TEST_F(WatchMesaTest, ABrokenSceneKeepsTheLastGoodOneAndAGoodOneReloadsKeepingViewAndTime) {
    Start();
    std::vector<uint8_t> before = Draw();
    const CMeshFrame*    scene = application.scene;

    testing::internal::CaptureStderr();
    Overwrite(sample.File("2.MES"), {'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'e', 'n', 'e'});
    EXPECT_FALSE(watch.Poll(application));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        err.rfind("vorn-demo: " + sample.File("2.MES") + " changed but could not be reloaded: ", 0),
        0u)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(application.scene, scene);
    EXPECT_EQ(Draw(), before);

    // Turned and at another time; then the good file comes back and is loaded again.
    application.camera->rotationY = 25.0f;
    application.animation->currentFrame = 12.5f;
    std::vector<uint8_t> turned = Draw();
    std::filesystem::copy_file(std::string(VORN_SAMPLE_DIR) + "/2.MES", sample.File("2.MES.new"));
    std::filesystem::rename(sample.File("2.MES.new"), sample.File("2.MES"));
    EXPECT_TRUE(watch.Poll(application));
    EXPECT_NE(application.scene, scene);
    EXPECT_EQ(application.camera->rotationY, 25.0f);
    EXPECT_EQ(application.animation->currentFrame, 12.5f);
    EXPECT_EQ(Draw(), turned);
}

// After a switch to a file that fails, the scene shown is still the one watched: the list's
// position has moved on to the failed file, the watch has not.
TEST_F(WatchMesaTest, AfterAFailedSwitchTheFileShownIsStillWatched) {
    std::ofstream(sample.File("bad.MES")) << "not a scene";
    Start({MakeViewerFile(sample.File("2.MES")), MakeViewerFile(sample.File("bad.MES"))});
    CViewerApplication& viewer = application;
    ViewerWatch&        watching = watch;
    testing::internal::CaptureStderr();
    viewer.OnKey('N');
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(viewer.Current(), 1u);
    ASSERT_EQ(viewer.Shown().index, 0u);
    const CMeshFrame* scene = viewer.Shown().scene;

    std::filesystem::copy_file(std::string(VORN_SAMPLE_DIR) + "/2.MES", sample.File("2.MES.new"));
    std::filesystem::rename(sample.File("2.MES.new"), sample.File("2.MES"));
    EXPECT_TRUE(watching.Poll(viewer));
    EXPECT_NE(viewer.Shown().scene, scene) << "the scene shown was not reloaded";
    EXPECT_EQ(viewer.Shown().index, 0u);
}

// A model file is watched itself, not the files converted from it: writing the model converts and
// shows it again.
TEST_F(WatchMesaTest, AModelIsWatchedItselfAndConvertedAgainWhenItChanges) {
    const std::string model = sample.File("box.obj");
    std::ofstream(model) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    Start({MakeViewerFile(model)});
    CViewerApplication& viewer = application;
    ViewerWatch&        watching = watch;
    ASSERT_NE(viewer.Shown().scene, nullptr);
    EXPECT_EQ(viewer.Shown().scene->meshes[0].vertexCount, 3);

    std::ofstream(model + ".new") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n";
    std::filesystem::rename(model + ".new", model);
    EXPECT_TRUE(watching.Poll(viewer));
    ASSERT_NE(viewer.Shown().scene, nullptr);
    EXPECT_EQ(viewer.Shown().scene->meshes[0].vertexCount, 4)
        << "the model was not converted again";
}

} // namespace

// The import child runs this program again with --import-child; the converter module lies beside
// it (the test runs from the programs' folder).
int main(int argc, char** argv) {
    if (IsImportChild(argc, argv))
        return ImportChildMain(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
