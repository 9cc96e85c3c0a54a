// vorn-tool's inspection commands: info and validate on scenes, animations and textures, good
// and bad, with their errors, warnings and exit codes.
#include "KnxBuilder.h"
#include "RunTool.h"
#include "ToolContent.h"

#include "support/TempFile.h"
#include "tools/content/KnxWriter.h"
#include "tools/content/MesWriter.h"
#include "tools/content/TgaWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

TEST(Tool, UsageAndItsExitCodes) {
    ToolResult none = RunTool({});
    EXPECT_EQ(none.status, 2);
    EXPECT_THAT(none.err, HasSubstr("usage: vorn-tool"));

    ToolResult help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("info"));

    ToolResult unknown = RunTool({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_THAT(unknown.err, HasSubstr("unknown command 'frobnicate'"));

    ToolResult infoHelp = RunTool({"info", "--help"});
    EXPECT_EQ(infoHelp.status, 0);
    EXPECT_THAT(infoHelp.out, HasSubstr("usage: vorn-tool info"));

    ToolResult missingArgument = RunTool({"info"});
    EXPECT_EQ(missingArgument.status, 2);
    EXPECT_THAT(missingArgument.err, HasSubstr("missing FILE"));
}

TEST(Tool, InfoPrintsTheAnimation) {
    std::vector<KnxTrack> tracks = {{"root", -1, {MakeKey(0), MakeKey(1)}},
                                    {"arm", 0, {MakeKey(2), MakeKey(3)}}};
    TempFile              file(BuildKnx(tracks, 2, "RIFF", 100, 0x1234), ".KNX");
    ToolResult            result = RunTool({"info", file.Path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("nodes: 2\n"));
    EXPECT_THAT(result.out, HasSubstr("frames: 2\n"));
    EXPECT_THAT(result.out, HasSubstr("reserved: 0x00001234\n"));
    EXPECT_THAT(result.out, HasSubstr("track 0: name \"root\" parent -1\n"));
    EXPECT_THAT(result.out, HasSubstr("track 1: name \"arm\" parent 0\n"));
    EXPECT_EQ(result.err, "");
}

TEST(Tool, InfoNamesTheFileAndTheProblem) {
    std::vector<KnxTrack> tracks = {{"root", -1, {MakeKey(0)}}, {"arm", 0, {MakeKey(2)}}};
    std::vector<uint8_t>  good = BuildKnx(tracks, 1);
    auto                  badParent = tracks;
    badParent[1].parent = 3;
    std::vector<uint8_t> negative = good;
    negative[9] = 0xFF, negative[10] = 0xFF, negative[11] = 0xFF, negative[12] = 0xFF;
    auto longName = tracks;
    longName[0].name = std::string(90, 'x');

    struct Case {
        std::vector<uint8_t> bytes;
        const char*          problem;
    };
    const Case cases[] = {
        {BuildKnx(tracks, 1, "RIFX"), "bad tag \"RIFX\""},
        {BuildKnx(tracks, 1, "RIFF", 101), "bad version 101"},
        {std::vector<uint8_t>(good.begin(), good.end() - 3), "truncated at byte 91"},
        {BuildKnx(badParent, 1), "bad parent 3 at track 1"},
        {negative, "negative node count -1"},
        {BuildKnx(longName, 1), "name of track 0 is 90 characters long"},
    };
    for (const Case& c : cases) {
        TempFile   file(c.bytes, ".KNX");
        ToolResult result = RunTool({"info", file.Path()});
        EXPECT_EQ(result.status, 1) << c.problem;
        EXPECT_THAT(result.err, HasSubstr(file.Path())) << c.problem;
        EXPECT_THAT(result.err, HasSubstr(c.problem));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }

    ToolResult missing = RunTool({"info", "/nonexistent/2.KNX"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("/nonexistent/2.KNX: cannot open"));
}

// The files of one validate run: a scene, its animation and a texture, all good.
struct ContentFiles {
    ContentFiles() {
        std::string problem;
        EXPECT_TRUE(WriteMes(scene.c_str(), ToolScene(), &problem)) << problem;
        EXPECT_TRUE(WriteKnx(animation.c_str(), ToolAnimation(), &problem)) << problem;
        CImage image;
        EXPECT_TRUE(image.Create(2, 2, ImageFormatRGBA));
        EXPECT_TRUE(WriteTga(texture.c_str(), image, {true, false}, &problem)) << problem;
    }
    TempDir     dir;
    std::string scene = dir.File("2.MES"), animation = dir.File("2.KNX"),
                texture = dir.File("T.tga");
};

TEST(Validate, PassesGoodFilesAndNamesEachProblemWithItsFile) {
    ContentFiles files;
    ToolResult   good =
        RunTool({"validate", files.scene, files.animation, files.texture, "--scene", files.scene});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_EQ(good.out,
              files.scene + ": ok\n" + files.animation + ": ok\n" + files.texture + ": ok\n");

    MesScene broken = ToolScene();
    broken.meshes[0].faceGroups[0].faces[0][0] = 40;
    std::string problem, brokenPath = files.dir.File("broken.mes");
    ASSERT_TRUE(WriteMes(brokenPath.c_str(), broken, &problem));
    Bytes truncated = ReadFile(files.texture);
    truncated.resize(truncated.size() - 3);
    std::string shortTexture = files.dir.File("SHORT.TGA"), other = files.dir.File("notes.txt");
    ASSERT_TRUE(WriteFile(shortTexture, truncated));
    Bytes badKind = ReadFile(files.texture);
    badKind[2] = 4;
    std::string badTexture = files.dir.File("KIND.TGA");
    ASSERT_TRUE(WriteFile(badTexture, badKind));
    ASSERT_TRUE(WriteFile(other, {'h', 'i'}));

    ToolResult bad =
        RunTool({"validate", files.scene, brokenPath, shortTexture, badTexture, other});
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.out, HasSubstr(files.scene + ": ok\n"));
    EXPECT_THAT(
        bad.out,
        HasSubstr(brokenPath + ": error: mesh 0 \"quad\", face group 0, face 0, index 0 at byte"));
    EXPECT_THAT(bad.out,
                HasSubstr(shortTexture + ": error: pixel data at byte 18: the pixel data ends"));
    EXPECT_THAT(bad.out, HasSubstr(badTexture + ": error: header: image type 4 is not supported"));
    EXPECT_THAT(bad.out, HasSubstr(other + ": error: unknown file type"));
    EXPECT_EQ(RunTool({"validate", files.dir.File("gone.KNX")}).status, 1);
}

TEST(Validate, ComparesAnimationsWithTheScene) {
    ContentFiles files;
    KnxAnimation reparented = ToolAnimation(), twoTracks = ToolAnimation(),
                 stretched = ToolAnimation();
    reparented.tracks[2].parent = 0;
    twoTracks.tracks.pop_back();
    stretched.tracks[1].keys[2].rotation = {0, 0, 0, 3};
    std::string reparentedPath = files.dir.File("a.KNX"), twoPath = files.dir.File("b.KNX"),
                stretchedPath = files.dir.File("c.KNX"), problem;
    ASSERT_TRUE(WriteKnx(reparentedPath.c_str(), reparented, &problem));
    ASSERT_TRUE(WriteKnx(twoPath.c_str(), twoTracks, &problem));
    ASSERT_TRUE(WriteKnx(stretchedPath.c_str(), stretched, &problem));

    // An animation that does not fit the scene still loads: warnings, an error only with --strict.
    ToolResult result =
        RunTool({"validate", "--scene", files.scene, reparentedPath, twoPath, stretchedPath});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(RunTool({"validate", "--strict", "--scene", files.scene, reparentedPath}).status, 1);
    EXPECT_THAT(result.out, HasSubstr(files.scene + ": ok\n"));
    EXPECT_THAT(result.out, HasSubstr(reparentedPath +
                                      ": warning: track 2 \"grandchild\": parent 0, but "
                                      "node 2 \"grandchild\" of " +
                                      files.scene + " has parent 1\n"));
    EXPECT_THAT(result.out, HasSubstr(twoPath + ": warning: header at byte 9: 2 tracks, but " +
                                      files.scene + " has 3 nodes\n"));
    // Track 1 starts after the header (21 bytes) and track 0 (5 + 4 + 3 keys); its keys after 5
    // + 5.
    size_t keyAt = 21 + (5 + 4 + 84) + (5 + 5) + 2 * 28 + 12;
    EXPECT_THAT(result.out,
                HasSubstr(stretchedPath + ": warning: track 1 \"child\", key 2 at byte " +
                          std::to_string(keyAt) + ": rotation is not a unit quaternion\n"));
    std::vector<uint8_t> trailing = ReadFile(files.animation);
    trailing.push_back(0);
    ASSERT_TRUE(WriteFile(files.animation, trailing));
    EXPECT_THAT(RunTool({"validate", files.animation}).out,
                HasSubstr(": warning: end at byte " + std::to_string(trailing.size() - 1) +
                          ": 1 bytes follow the last track\n"));
    // A scene with a problem that leaves it readable is still compared; one cut short is not.
    MesScene wound = ToolScene();
    std::swap(wound.meshes[2].faceGroups[0].faces[0][1], wound.meshes[2].faceGroups[0].faces[0][2]);
    std::string woundPath = files.dir.File("wound.MES"), cutPath = files.dir.File("cut.MES");
    ASSERT_TRUE(WriteMes(woundPath.c_str(), wound, &problem));
    std::vector<uint8_t> cut = ReadFile(files.scene);
    ASSERT_TRUE(WriteFile(cutPath, std::vector<uint8_t>(cut.begin(), cut.begin() + 140)));
    ToolResult woundResult = RunTool({"validate", "--scene", woundPath, reparentedPath});
    EXPECT_THAT(woundResult.out, HasSubstr("wound counter-clockwise"));
    EXPECT_THAT(woundResult.out, HasSubstr(": track 2 \"grandchild\": parent 0, but"));
    ToolResult cutResult = RunTool({"validate", "--scene", cutPath, reparentedPath});
    EXPECT_EQ(cutResult.status, 1);
    EXPECT_THAT(cutResult.out, HasSubstr(cutPath + ": the animations were not compared with it\n"));
    EXPECT_THAT(cutResult.out, HasSubstr(reparentedPath + ": ok\n"));
    // The keyframe checker names its places too.
    KnxAnimation badParent = ToolAnimation();
    badParent.tracks[1].parent = 1;
    ASSERT_TRUE(WriteKnx(reparentedPath.c_str(), badParent, &problem));
    EXPECT_THAT(RunTool({"validate", reparentedPath}).out,
                HasSubstr(": bad parent 1 at track 1, byte " + std::to_string(21 + 93 + 6) +
                          " (expected -1 to 0)\n"));
    ASSERT_TRUE(WriteKnx(reparentedPath.c_str(), reparented, &problem));
    // Without --scene the track counts and parents are not compared.
    EXPECT_EQ(RunTool({"validate", reparentedPath, twoPath}).status, 0);
}

// A triangle with one corner on a second root node turned half a turn about z: its winding in the
// file's local coordinates is the opposite of its winding in the rest pose's world frame, where
// the engine draws it. Clockwise in the world frame (as seen along its +z normals) when clockwise
// is true.
MesScene SkinnedTriangle(bool clockwise) {
    MesScene scene;
    scene.materials = {ToolMaterial("matte", "", 0.25f)};
    scene.nodes = {{"root", -1, {{0, 0, 0}, {0, 0, 0, 1}}},
                   {"turned", -1, {{0, 0, 0}, {0, 0, 1, 0}}}};
    float   y = clockwise ? 1.0f : -1.0f; // local; the world's is -y
    MesMesh mesh{"tri", {}, {0, 0, 1}, {}, {}};
    mesh.vertices = {MeshVertex{0, 0, 0, 0, 1, 0, 0, 0}, MeshVertex{0, 0, 0, 0, 1, 1, 0, 0},
                     MeshVertex{0, 0, 0, 0, 1, 0, y, 0}};
    mesh.faceGroups = {{"matte", {{0, 1, 2}}}};
    scene.meshes = {mesh};
    return scene;
}

// Each finding is an error (the engine refuses the file) or a warning (it loads, but may draw
// unexpectedly): info summarises every file the engine loads and exits 0, validate marks each
// line and exits 1 on errors only, or on warnings too with --strict.
TEST(Validate, ErrorsRefuseTheFileWarningsOnlyWithStrict) {
    ContentFiles files;
    std::string  problem;
    auto         scenePath = [&](const char* name, const MesScene& scene) {
        std::string path = files.dir.File(name);
        EXPECT_TRUE(WriteMes(path.c_str(), scene, &problem)) << problem;
        return path;
    };
    MesScene counter = ToolScene(), notFinite = ToolScene(), badIndex = ToolScene();
    for (std::vector<int32_t>& face : counter.meshes[0].faceGroups[0].faces)
        for (size_t i = 0; i + 2 < face.size(); i += 3)
            std::swap(face[i + 1], face[i + 2]);
    notFinite.meshes[0].vertices[1].z = std::nanf("");
    badIndex.meshes[0].faceGroups[0].faces[0][0] = 40;
    std::string knxAsMes = files.dir.File("anim.MES"), mesAsKnx = files.dir.File("scene.KNX");
    std::string badBlock = files.dir.File("block.MES");
    Bytes       blockBytes;
    ASSERT_TRUE(EncodeMes(ToolExtrasScene(), &blockBytes, &problem)) << problem;
    blockBytes.push_back(0); // a byte after the last chunk
    ASSERT_TRUE(WriteFile(badBlock, blockBytes));
    ASSERT_TRUE(WriteFile(knxAsMes, ReadFile(files.animation)));
    ASSERT_TRUE(WriteFile(mesAsKnx, ReadFile(files.scene)));

    struct Case {
        std::string path;
        bool        error; // else one warning
        const char* text;
    };
    const Case cases[] = {
        {scenePath("ccw.MES", counter), false, "wound counter-clockwise"},
        {scenePath("skinned.MES", SkinnedTriangle(false)), false, "wound counter-clockwise"},
        {scenePath("texture.MES", ToolScene("GONE")), false,
         "texture \"GONE\" not found (looked for GONE.TGA in "},
        {scenePath("nan.MES", notFinite), false, "vertex 1 at byte"},
        {badBlock, false, "extras block at byte "},
        {scenePath("index.MES", badIndex), true, "vertex index 40 out of range"},
        {knxAsMes, true, "the file looks like a keyframe animation (.KNX), not a mesh scene"},
        {mesAsKnx, true, "the file looks like a mesh scene (.MES), not a keyframe animation"},
        {files.dir.path, true, "is a directory"},
    };
    for (const Case& c : cases) {
        ToolResult info = RunTool({"info", c.path});
        ToolResult plain = RunTool({"validate", c.path});
        ToolResult strict = RunTool({"validate", "--strict", c.path});
        EXPECT_EQ(info.status, c.error ? 1 : 0) << c.path << info.err;
        EXPECT_THAT(c.error ? info.err : info.out, HasSubstr(c.text)) << c.path;
        if (!c.error) {
            EXPECT_THAT(info.out, HasSubstr("\nwarning: ")) << c.path;
        }
        EXPECT_EQ(plain.status, c.error ? 1 : 0) << c.path << plain.out;
        EXPECT_EQ(strict.status, 1) << c.path;
        EXPECT_THAT(plain.out, HasSubstr(c.path + (c.error ? ": error: " : ": warning: ")))
            << plain.out;
        EXPECT_THAT(plain.out, HasSubstr(c.text)) << c.path;
        EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 1) << plain.out;
    }
    // Wound clockwise in the world frame, the skinned triangle draws as it should.
    std::string clockwise = scenePath("cw.MES", SkinnedTriangle(true));
    EXPECT_EQ(RunTool({"validate", "--strict", clockwise}).out, clockwise + ": ok\n");
}

// A folder where a file is expected is "is a directory"; an option that a command does not know
// is a usage error naming it, and nothing is written.
TEST(Validate, FoldersAndUnknownOptionsAreNamed) {
    ContentFiles files;
    for (const char* command : {"info", "validate", "decode-tga", "pose"}) {
        std::vector<std::string> args = {command, files.dir.path};
        if (!std::strcmp(command, "decode-tga"))
            args.push_back(files.dir.File("out.pam"));
        ToolResult result = RunTool(args);
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_THAT(result.err + result.out, HasSubstr(files.dir.path + ": ")) << command;
        EXPECT_THAT(result.err + result.out, HasSubstr("is a directory")) << command;
    }
    for (const char* command : {"info", "validate", "decode-tga", "pose", "sample"}) {
        ToolResult result = RunTool({command, "--bogus"});
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_THAT(result.err, HasSubstr("unknown option '--bogus'")) << command;
    }
    EXPECT_FALSE(std::filesystem::exists("--bogus"));
}

TEST(Validate, UsageAndItsExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int                      status;
        const char*              text;
    };
    const Case cases[] = {
        {{"validate"}, 2, "missing FILE"},
        {{"validate", "a.MES", "--scene"}, 2, "--scene needs a FILE.MES"},
        {{"validate", "--bogus", "a.MES"}, 2, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        ToolResult result = RunTool(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_THAT(result.err, HasSubstr(c.text));
        EXPECT_THAT(result.err, HasSubstr("usage: vorn-tool validate"));
    }
    ToolResult help = RunTool({"validate", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out,
                HasSubstr("usage: vorn-tool validate FILE... [--scene FILE.MES] [--strict]"));
}

TEST(Info, SummarisesAScene) {
    ContentFiles files;
    MesScene     scene = ToolScene("WOOD");
    scene.materials[1].texture = "WOOD"; // two materials, one texture
    std::string problem;
    ASSERT_TRUE(WriteMes(files.scene.c_str(), scene, &problem));
    ToolResult result = RunTool({"info", files.scene});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* line : {
             "materials: 2\n",
             "material 0 \"matte\": texture \"WOOD\", diffuse 0.35 0.36 0.37 0.38, shininess 2.5\n",
             "textures: 1\ntexture \"WOOD\": no file (looked in ",
             "nodes: 3\nnode 0 \"root\" parent -1, position 1 2 3, rotation 0 0 0 1\n"
             "  node 1 \"child\" parent 0",
             "    node 2 \"grandchild\" parent 1",
             "meshes: 3\nmesh 0 \"quad\": 4 vertices, 3 triangles, 1 face groups\n"
             "  face group 0: material \"matte\", 2 faces, 3 triangles\n",
             "mesh 1 \"empty\": 0 vertices, 0 triangles, 0 face groups\n",
             "\nwarning: texture \"WOOD\" not found (looked for WOOD.TGA in ",
         })
        EXPECT_THAT(result.out, HasSubstr(line));
    std::string texture = files.dir.File("wood.tga"); // found ignoring case, beside the scene
    ASSERT_TRUE(WriteFile(texture, ReadFile(files.texture)));
    EXPECT_THAT(RunTool({"info", files.scene}).out,
                HasSubstr("texture \"WOOD\": file " + texture + "\nnodes: 3\n"));

    Bytes bytes = ReadFile(files.scene);
    bytes[5] = 101;
    ASSERT_TRUE(WriteFile(files.scene, bytes));
    ToolResult bad = RunTool({"info", files.scene});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_THAT(bad.err, HasSubstr(files.scene + ": header at byte 5: bad version 101"));
}

// The extras block under its materials and meshes, and summed up after them.
TEST(Info, DescribesTheExtrasBlock) {
    ContentFiles files;
    std::string  problem;
    ASSERT_TRUE(WriteMes(files.scene.c_str(), ToolExtrasScene(), &problem)) << problem;
    ToolResult result = RunTool({"info", files.scene});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* line : {
             "shininess 2.5\n  extras: alpha mask (cutoff 0.25), one-sided\nmaterial 1",
             "shininess 5\n  extras: alpha blend, emissive 0.5 0 2, unlit\ntextures: 0\n",
             "mesh 0 \"quad\": 4 vertices, 3 triangles, 1 face groups, vertex colours\n",
             "mesh 1 \"empty\": 0 vertices, 0 triangles, 0 face groups\n",
             "mesh 2 \"pair\": 3 vertices, 1 triangles, 2 face groups, vertex colours\n",
             "\nextras block: chunks MATL, VCOL; 2 materials with extras (alpha: 0 opaque, 1 mask, "
             "1 blend; 1 emissive, 1 unlit, 1 one-sided); 2 meshes with vertex colours\n",
         })
        EXPECT_THAT(result.out, HasSubstr(line));
    EXPECT_THAT(result.out, testing::Not(HasSubstr("warning:")));
    EXPECT_THAT(RunTool({"info", files.animation}).out, testing::Not(HasSubstr("extras")));
}

} // namespace
