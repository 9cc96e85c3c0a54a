// vorn-demo as a viewer, for real through Mesa with SDL's offscreen driver: a model opened directly
// against the same model converted by vorn-tool and loaded as .MES, the size option, importer
// children that crash or hang (the viewer names the file and goes on), files that cannot be read,
// usage errors, and no temporary folder left behind.
#include "support/Picture.h"
#include "support/Process.h"
#include "support/SmallModels.h"
#include "support/TempFile.h"
#include "support/TempFolder.h"
#include "tools/convert/ConvertEntry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string models = VORN_ASSIMP_MODELS;
const std::string boxModel = models + "/glTF2/BoxTextured-glTF/BoxTextured.gltf";

ProcessResult Demo(std::vector<std::string> args, const TempFolder& temporary,
                   std::vector<std::string> env = {}, const std::string& folder = "") {
    args.insert(args.begin(), VORN_DEMO_PATH);
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("TMPDIR=" + temporary.path);
    return RunProcess(args, env, folder);
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ViewerProgramTest, AModelOpenedDirectlyLooksAsItsConvertedSceneWithTheSameOptions) {
    TempFolder    temporary, converted;
    TempFile      direct(".png"), scene(".png");
    ProcessResult convert =
        RunProcess({VORN_TOOL_PATH, "convert", boxModel, converted.path, "--name", "box"});
    ASSERT_EQ(convert.status, 0) << convert.err;
    std::vector<std::string> same = {"--frames", "2",        "--view", "iso",
                                     "--bg",     "40,40,40", "--lit",  "--no-overlay"};
    std::vector<std::string> a = same, b = same;
    a.insert(a.end(), {"--screenshot", direct.Path(), boxModel});
    b.insert(b.end(), {"--fit", "--screenshot", scene.Path(), converted.path + "/box.MES",
                       converted.path + "/box.KNX"});
    ProcessResult runA = Demo(a, temporary), runB = Demo(b, temporary);
    ASSERT_EQ(runA.status, 0) << runA.err;
    ASSERT_EQ(runB.status, 0) << runB.err;
    std::vector<uint8_t> pixelsA = direct.ReadAll(), pixelsB = scene.ReadAll();
    Picture              imageA(direct.Path()), imageB(scene.Path());
    ASSERT_NE(imageA.pixels, nullptr);
    ASSERT_NE(imageB.pixels, nullptr);
    ASSERT_EQ(imageA.width, imageB.width);
    ASSERT_EQ(imageA.height, imageB.height);
    // The model file's picture is smoothed where the scene's is not (edges, and mipmapped textures
    // where they are minified): each of its pixels lies within the colours of the scene's pixels up
    // to two away. Multisampling shades a pixel that a face only partly covers at the pixel's
    // centre, which may lie beyond the face's texture coordinates: a few pixels on the scene's
    // edges (where its pixels around differ) may take a texel from beyond them.
    size_t outside = 0, edgesOutside = 0, box = 0;
    for (int y = 0; y < imageA.height; ++y)
        for (int x = 0; x < imageA.width; ++x) {
            Pixel a = imageA.At(x, y);
            int   lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
            bool  edge = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    int   nx = std::clamp(x + dx, 0, imageA.width - 1);
                    int   ny = std::clamp(y + dy, 0, imageA.height - 1);
                    Pixel b = imageB.At(nx, ny);
                    int   channels[3] = {b.red, b.green, b.blue};
                    for (int i = 0; i < 3; ++i)
                        lo[i] = std::min(lo[i], channels[i]), hi[i] = std::max(hi[i], channels[i]);
                    Pixel c = imageB.At(x, y);
                    edge = edge || (std::abs(dx) <= 1 && std::abs(dy) <= 1 &&
                                    (b.red != c.red || b.green != c.green || b.blue != c.blue));
                }
            int  mine[3] = {a.red, a.green, a.blue};
            bool inside = true;
            for (int i = 0; i < 3; ++i)
                inside = inside && mine[i] >= lo[i] - 2 && mine[i] <= hi[i] + 2;
            outside += !inside && !edge;
            edgesOutside += !inside && edge;
            box += a.red != 40 || a.green != 40 || a.blue != 40;
        }
    EXPECT_EQ(outside, 0u);
    EXPECT_LE(edgesOutside, box / 1000);
    EXPECT_GT(box, 40000u) << "the box is not in the picture";
    EXPECT_TRUE(temporary.Empty()) << "the converted model was left behind";
}

TEST(ViewerProgramTest, SizeSetsTheWindowAndTheScreenshot) {
    TempFolder    temporary;
    TempFile      png(".png");
    ProcessResult run = Demo(
        {"--frames", "1", "--size", "640x360", "--screenshot", png.Path(), boxModel}, temporary);
    ASSERT_EQ(run.status, 0) << run.err;
    Picture image(png.Path());
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 360);
}

// A post standing along z: with --up +Z it stands upright in the front view, taller than wide;
// as a y-up model it points at the camera and shows only its square end.
TEST(ViewerProgramTest, UpZStandsAZUpModelUpright) {
    TempFolder  temporary, models;
    std::string obj = models.path + "/post.obj";
    {
        std::ofstream out(obj);
        out << "v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\n"
               "v -0.1 -0.1 2\nv 0.1 -0.1 2\nv 0.1 0.1 2\nv -0.1 0.1 2\n"
               "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\n";
    }
    auto extent = [&](std::vector<std::string> options, int* across, int* down) {
        TempFile png(".png");
        options.insert(options.end(), {"--frames", "1", "--view", "front", "--bg", "0,0,0",
                                       "--screenshot", png.Path(), obj});
        ProcessResult run = Demo(options, temporary);
        ASSERT_EQ(run.status, 0) << run.err;
        Picture image(png.Path());
        ASSERT_NE(image.pixels, nullptr);
        int left = image.width, right = -1, top = image.height, bottom = -1;
        for (int y = 40; y < image.height; ++y) // below the overlay
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = image.pixels + 3 * (size_t(y) * image.width + x);
                if (p[0] || p[1] || p[2])
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
            }
        *across = right - left + 1, *down = bottom - top + 1;
    };
    int across = 0, down = 0;
    extent({"--up", "+Z"}, &across, &down);
    EXPECT_GT(down, 3 * across) << "upright: " << across << " x " << down;
    extent({}, &across, &down);
    EXPECT_LT(down, 2 * across) << "end on: " << across << " x " << down;
}

// The importer child misbehaves on purpose (VORN_TEST_IMPORT_CHILD); the real path runs. The first
// model's child is forked before the window, a second model's runs the program again: each is
// held to the limits. A file that fails is passed over for the next, and the exit code is 1.
TEST(ViewerProgramTest, AnImporterThatCrashesOrHangsIsOneLineAndTheViewerGoesOn) {
    const std::string objModel = models + "/OBJ/box.obj";
    struct Case {
        const char* behaviour;
        const char* seconds; // the time limit: short only where the child hangs
        std::string what;
    } cases[] = {
        {"crash", "60", "the importer crashed (Segmentation fault)"},
        {"hang", "1", "the importer made no progress for 1 s and was stopped"},
        {"hog", "60", "the importer ran out of memory (limit 256 MB)"},
    };
    for (const Case& c : cases) {
        TempFolder               temporary;
        std::vector<std::string> env = {std::string("VORN_TEST_IMPORT_CHILD=") + c.behaviour,
                                        std::string("VORN_IMPORT_SECONDS=") + c.seconds,
                                        "VORN_IMPORT_MEMORY_MB=256"};
        const std::string        line = "vorn-demo: " + boxModel + ": " + c.what + "\n";
        ProcessResult            alone = Demo({"--frames", "1", boxModel}, temporary, env);
        EXPECT_EQ(alone.status, 1) << c.behaviour;
        EXPECT_EQ(alone.err, line) << c.behaviour;

        ProcessResult both = Demo({"--frames", "1", boxModel, objModel}, temporary, env);
        EXPECT_EQ(both.status, 1) << c.behaviour;
        EXPECT_EQ(both.err, line + "vorn-demo: " + objModel + ": " + c.what + "\n") << c.behaviour;

        // With a good file after it, that one is shown: no line of its own.
        ProcessResult second =
            Demo({"--frames", "1", boxModel, VORN_SAMPLE_DIR "/2.MES", VORN_SAMPLE_DIR "/2.KNX"},
                 temporary, env);
        EXPECT_EQ(second.status, 1) << c.behaviour << ": " << second.err;
        EXPECT_EQ(second.err, line) << c.behaviour;
        EXPECT_TRUE(temporary.Empty()) << c.behaviour;
    }
}

// A child that takes three seconds but says how far it has come all along is not stopped by a
// limit of one second without progress.
TEST(ViewerProgramTest, AnImporterThatKeepsMakingProgressIsNotStopped) {
    TempFolder    temporary;
    ProcessResult run = Demo({"--frames", "1", boxModel}, temporary,
                             {"VORN_TEST_IMPORT_CHILD=slow", "VORN_IMPORT_SECONDS=1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(temporary.Empty());
}

// A copy of vorn-demo in a folder without vorn-convert.so (or with a file that is no library
// there): each model, imported by the early child or by the program run again, is one line naming
// the module and the system's reason; the viewer goes on to the next file.
TEST(ViewerProgramTest, AnImportWithoutItsConverterModuleIsOneLineAndTheViewerGoesOn) {
    const std::string objModel = models + "/OBJ/box.obj";
    struct Case {
        const char* module; // what lies where the module belongs; null: nothing
        const char* reason;
    } cases[] = {
        {nullptr, "cannot open shared object file"},
        {"not a library\n", "file too short"},
    };
    for (const Case& c : cases) {
        TempFolder program, temporary;
        std::filesystem::copy_file(VORN_DEMO_PATH, program.File("vorn-demo"));
        std::filesystem::permissions(program.File("vorn-demo"), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        if (c.module)
            std::ofstream(program.File("vorn-convert.so")) << c.module;
        ProcessResult run =
            RunProcess({program.File("vorn-demo"), "--frames", "1", boxModel, objModel,
                        VORN_SAMPLE_DIR "/2.MES", VORN_SAMPLE_DIR "/2.KNX"},
                       {"SDL_VIDEODRIVER=offscreen", "TMPDIR=" + temporary.path});
        EXPECT_EQ(run.status, 1) << run.err; // the two models could not be shown
        ASSERT_EQ(Lines(run.err), 2) << run.err;
        size_t            split = run.err.find('\n') + 1;
        const std::string lines[] = {run.err.substr(0, split), run.err.substr(split)};
        const std::string imported[] = {boxModel, objModel};
        for (int i = 0; i < 2; ++i) {
            std::string start = "vorn-demo: " + imported[i] + ": the converter module " +
                                program.File("vorn-convert.so") + " cannot be loaded: ";
            EXPECT_EQ(lines[i].compare(0, start.size(), start), 0) << lines[i];
            EXPECT_NE(lines[i].find(c.reason), std::string::npos) << lines[i];
        }
        EXPECT_TRUE(temporary.Empty());
    }
}

// The import child run as the viewer runs it for a later model: its exit code is the outcome of
// tools/convert/ConvertEntry.h, with one line only for a failure. (Running out of memory needs the
// limit that the viewer sets; the test of misbehaving children above covers it.)
TEST(ViewerProgramTest, TheImportChildExitsWithTheOutcome) {
    TempFolder  out;
    std::string missing = models + "/missing.obj";
    struct Case {
        std::vector<std::string> args;
        int                      outcome;
        std::string              err;
    } cases[] = {
        {{boxModel, out.path, "0"}, ConvertConverted, ""},
        {{missing, out.path, "0"}, ConvertFailed, "vorn-demo: " + missing + ": no such file\n"},
        {{boxModel, out.path},
         ConvertBadArguments,
         "vorn-demo: usage: vorn-demo --import-child MODEL OUTDIR ANIM\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {VORN_DEMO_PATH, "--import-child"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessResult run = RunProcess(args);
        EXPECT_EQ(run.status, c.outcome) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
    }
}

// An OBJ file whose material library names a missing texture: the converter's note on it reaches
// vorn-demo's stderr in the words of `vorn-tool convert`, whether the first model's child (forked
// early) or a later one (the program run again) converts it.
TEST(ViewerProgramTest, TheConvertersNotesReachTheViewersStderr) {
    TempFolder  temporary, folder;
    std::string obj = folder.File("tri.obj");
    std::ofstream(obj) << "mtllib tri.mtl\nusemtl paint\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::ofstream(folder.File("tri.mtl")) << "newmtl paint\nKd 1 0 0\nmap_Kd missing.png\n";
    ProcessResult tool = RunProcess({VORN_TOOL_PATH, "convert", obj, folder.File("out")});
    ASSERT_EQ(tool.status, 0) << tool.err;
    const std::string note = "note: texture \"missing.png\": image not found; its materials show "
                             "their own colours\n";
    ASSERT_EQ(tool.err, note);
    // Alone, then after a file that fails: one line each, the note last.
    const std::string broken = models + "/invalid/empty.obj", passed = "vorn-demo: " + note;
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{obj}, std::vector<std::string>{broken, obj}}) {
        std::vector<std::string> args = {"--frames", "1"};
        args.insert(args.end(), files.begin(), files.end());
        ProcessResult run = Demo(args, temporary);
        if (files.size() == 1) { // after a failed file, the exit code is the file list's concern
            EXPECT_EQ(run.status, 0) << run.err;
        }
        ASSERT_EQ(Lines(run.err), int(files.size())) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - passed.size()), passed) << run.err;
    }
    EXPECT_TRUE(temporary.Empty());
}

TEST(ViewerProgramTest, AFileThatCannotBeReadIsOneLineAndExitOne) {
    TempFolder  temporary;
    std::string notModel = std::string(VORN_SAMPLE_DIR) + "/STEEL.TGA";
    struct Case {
        std::string file, line;
    } cases[] = {
        {"missing.glb", "vorn-demo: missing.glb: no such file\n"},
        {"missing.MES", "vorn-demo: missing.MES could not be opened: No such file or directory\n"},
        {models + "/invalid/empty.obj", "vorn-demo: " + models + "/invalid/empty.obj: "},
    };
    for (const Case& c : cases) {
        ProcessResult run = Demo({"--frames", "1", c.file}, temporary);
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_EQ(run.err.compare(0, c.line.size(), c.line), 0) << run.err;
    }
    EXPECT_TRUE(temporary.Empty());
}

// 45 degrees span the shorter side of a window of either shape, so a sphere stays round and fills
// about as much of the shorter side.
TEST(ViewerProgramTest, ASphereIsRoundInATallWindowAsInAWideOne) {
    TempFolder temporary, models;
    WriteSphereObj(models.File("sphere.obj"));
    struct Case {
        const char* size;
        int         shorter;
    } cases[] = {{"600x300", 300}, {"300x600", 300}, {"400x400", 400}};
    double filled = 0.0; // of the shorter side, the same for every shape
    for (const Case& c : cases) {
        TempFile      png(".png");
        ProcessResult run = Demo({"--frames", "1", "--size", c.size, "--screenshot", png.Path(),
                                  models.File("sphere.obj")},
                                 temporary);
        ASSERT_EQ(run.status, 0) << run.err;
        Extent ball = ModelExtent(Picture(png.Path()));
        ASSERT_FALSE(ball.Empty()) << c.size;
        EXPECT_NEAR(double(ball.Width()) / ball.Height(), 1.0, 0.04)
            << c.size << ": " << ball.Width() << " x " << ball.Height();
        if (filled == 0.0)
            filled = double(ball.Height()) / c.shorter;
        EXPECT_NEAR(double(ball.Height()) / c.shorter, filled, 0.02) << c.size;
    }
}

// Triangles without area draw nothing: the view is shown empty with one line, not refused.
TEST(ViewerProgramTest, AModelWhoseTrianglesHaveNoAreaIsShownEmptyWithOneLine) {
    TempFolder temporary, models;
    std::ofstream(models.File("flat.obj")) << "v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\n";
    TempFile      png(".png");
    ProcessResult run =
        Demo({"--frames", "1", "--screenshot", png.Path(), models.File("flat.obj")}, temporary);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "vorn-demo: " + models.File("flat.obj") +
                           ": its triangles have no area, so there is nothing to draw\n");
    Picture picture(png.Path());
    ASSERT_NE(picture.pixels, nullptr);
    EXPECT_TRUE(ModelExtent(picture).Empty()) << "only the gradient";
}

TEST(ViewerProgramTest, AUsageErrorIsOneLineNamingTheArgumentAndExitTwo) {
    TempFolder temporary;
    struct Case {
        std::vector<std::string> args;
        const char*              line;
    } cases[] = {
        {{"--bogus"}, "vorn-demo: --bogus: not an option (vorn-demo --help lists the options)\n"},
        {{"--frames", "0"},
         "vorn-demo: --frames: 0 is not a whole number from 1 up (vorn-demo "
         "--help lists the options)\n"},
        {{"--screenshot", "x.gif"},
         "vorn-demo: --screenshot: x.gif does not end in .png, .jpg, "
         ".bmp or .tga (vorn-demo --help lists the options)\n"},
    };
    for (const Case& c : cases) {
        ProcessResult run = Demo(c.args, temporary);
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_EQ(run.err, c.line);
        EXPECT_EQ(run.out, "");
    }
}

TEST(ViewerProgramTest, AnUnwritableScreenshotIsFoundBeforeAnythingIsDrawn) {
    TempFolder    temporary;
    ProcessResult run =
        Demo({"--frames", "100000", "--screenshot", "/nonexistent/x.png", boxModel}, temporary);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vorn-demo: the screenshot /nonexistent/x.png cannot be written: No such "
                       "file or directory\n");
}

// An empty folder in the screenshot's place is what a rename falling back to remove would take:
// it stays, and the run is one line and exit 1, on the sample as on anything else.
TEST(ViewerProgramTest, AFolderNamedAsTheScreenshotIsKeptAndNamed) {
    TempFolder  temporary, pictures;
    std::string folder = pictures.File("shot.png");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ProcessResult run =
        Demo({"--frames", "2", "--screenshot", folder, std::string(VORN_SAMPLE_DIR) + "/2.MES"},
             temporary);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "vorn-demo: the screenshot " + folder + " cannot be written: Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pictures.path),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left beside it";
}

} // namespace
