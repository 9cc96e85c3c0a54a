// The converter's own PLY reader against the importer: each form of file it takes (ascii, binary of
// either byte order) builds the same scene as the importer path builds of it, the importer's test
// models included; where the importer is wrong the record says what the file means; what only the
// importer reads is handed back, and every way a file can be broken is refused with its reason.
#include "BuiltScene.h"
#include "PlyFile.h"
#include "support/TempFolder.h"
#include "tools/content/FileBytes.h"
#include "tools/convert/Convert.h"
#include "tools/convert/ConvertModel.h"
#include "tools/convert/OwnReaders.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The importer path's scene as the converter builds it, or "" when it builds none.
std::string ByImporter(const std::string& path) {
    Assimp::Importer importer;
    if (!ReadWithPoints(importer, path))
        return "";
    FinishMeshes(const_cast<aiScene*>(importer.GetScene()));
    return Built(*importer.GetScene(), fs::path(path).parent_path().string());
}

struct Reading {
    OwnRead     verdict = OwnRead::Declined;
    ModelRecord record;
    std::string problem;
};

Reading Read(const std::string& bytes) {
    Reading out;
    out.verdict = ReadPly(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          ModelSource{"model.ply", "."}, &out.record, &out.problem);
    EXPECT_EQ(out.problem.empty(), out.verdict != OwnRead::Broken) << out.problem;
    return out;
}

// Our scene of the file as the converter builds it: "" when it builds none, "declined" or
// "broken: PROBLEM" when the reader does not take the file.
std::string ByOwnReader(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::string                why;
    if (!ReadWholeFile(path.c_str(), &bytes, &why))
        return "unreadable";
    Reading read = Read(std::string(bytes.begin(), bytes.end()));
    if (read.verdict != OwnRead::Taken)
        return read.verdict == OwnRead::Declined ? "declined" : "broken: " + read.problem;
    ScenePointer scene = SceneFromRecord(std::move(read.record));
    return scene ? Built(*scene, fs::path(path).parent_path().string()) : "inconsistent record";
}

// ---- the same file in each format ----

struct Form {
    const char* name;
    std::string bytes;
};

std::vector<Form> Forms(const std::string& ascii) {
    return {{"ascii", ascii},
            {"binary little endian", PlyBinary(ascii, false)},
            {"binary big endian", PlyBinary(ascii, true)}};
}

std::string Write(const TempFolder& folder, const std::string& bytes) {
    std::string path = folder.File("model.ply");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// ---- files the reader takes ----

const char* const square = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";

std::string Header(const std::string& vertex, long vertices, const std::string& rest = "") {
    return "ply\nformat ascii 1.0\nelement vertex " + std::to_string(vertices) + "\n" + vertex +
           rest + "end_header\n";
}

const char* const xyz = "property float x\nproperty float y\nproperty float z\n";
const char* const faces = "element face 2\nproperty list uchar int vertex_indices\n";

struct Same {
    const char* what;
    std::string ascii;
    bool        built = true; // false: the converter refuses it on both paths
};

TEST(ConvertPly, EachFormBuildsWhatTheImporterPathBuilds) {
    const Same cases[] = {
        {"every type; comments, obj_info and a line of no keyword; elements and properties passed "
         "over, lists too",
         "ply\nformat ascii 1.0\ncomment made by hand\nobj_info nothing here\n"
         "Created by hand, without a keyword\nelement vertex 5\nproperty double x\n"
         "property float32 y\n"
         "property short z\nproperty float nx\nproperty float ny\nproperty float nz\n"
         "property ushort red\nproperty uint8 green\nproperty char blue\nproperty int16 alpha\n"
         "property float s\nproperty float t\nproperty list uchar int unused\n"
         "comment between properties\nelement edge 2\nproperty int vertex1\n"
         "property list ushort uint16 path\nelement face 3\nproperty uchar flags\n"
         "property list uint8 uint32 vertex_indices\nproperty float quality\nend_header\n"
         "0 0 0 0 0 1 65535 255 127 32767 0 0 2 7 8\n"
         "1 0 0 0 0 1 0 128 -127 0 1 0 0\n"
         "1 1 0 0 0 1 30000 1 0 -32767 1 1 1 5\n"
         "0 1 0 0 0 1 1 2 3 4 0 1 0\n"
         "0.5 0.5 1 0 0.6 0.8 9 9 9 9 0.5 0.5 0\n"
         "0 3 0 1 2\n1 0\n"
         "1 4 0 1 2 3 0.5\n2 3 0 1 4 0\n3 3 1 2 4 1.5\n"},
        {"triangles and quads sharing their first corners, one quad concave",
         Header(xyz, 6, "element face 6\nproperty list uchar int vertex_index\n") +
             "0 0 0\n2 0 0\n2 2 0\n0.8 0.4 0\n0 2 0\n-1 1 0\n"
             "3 0 1 2\n3 0 2 4\n4 0 1 2 3\n3 0 4 5\n4 0 2 4 5\n3 2 4 0\n"},
        {"convex polygons of five to eight corners after triangles and quads: one facing away, "
         "one tilted, one whose normal lies between two axes",
         Header(xyz, 19, "element face 7\nproperty list uchar int vertex_indices\n") +
             "0 0 0\n2 0 0\n3 1 0\n2 2.5 0\n0.5 2 0\n-0.5 1 0\n"
             "1.995 1.09983 1.27853\n1.63298 1.77417 1.03506\n0.900167 1.995 0.771049\n"
             "0.225833 1.63298 0.641154\n0.00499583 0.900167 0.721465\n"
             "0.367019 0.225833 0.964939\n1.09983 0.00499583 1.22895\n"
             "1.77417 0.367019 1.35885\n"
             "0 0 0\n1 1 0\n2 2 1\n1 1 2\n0 0 1.5\n"
             "3 0 1 2\n4 0 1 2 5\n5 0 1 2 3 4\n6 5 4 3 2 1 0\n8 6 7 8 9 10 11 12 13\n"
             "5 14 15 16 17 18\n3 14 15 16\n"},
        {"quads alone, as the importer's cube is",
         Header(xyz, 8, "element face 6\nproperty list uint8 int32 vertex_index\n") +
             "0 0 0\n0 0 1\n0 1 1\n0 1 0\n1 0 0\n1 0 1\n1 1 1\n1 1 0\n"
             "4 0 1 2 3\n4 7 6 5 4\n4 0 4 5 1\n4 1 5 6 2\n4 2 6 7 3\n4 3 7 4 0\n"},
        {"a point cloud in float colours with alpha",
         Header(std::string(xyz) + "property float red\nproperty float green\nproperty float blue\n"
                                   "property float alpha\n",
                4) +
             "0 0 0 1 0 0 1\n1 0 0 0 1 0 0.5\n1 1 0 0 0 1 1\n0 1 0 0.2 0.4 0.6 1\n"},
        {"a point cloud with normals and byte colours named r g b, and a face element of none",
         Header(std::string(xyz) + "property float nx\nproperty float ny\nproperty float nz\n"
                                   "property uchar r\nproperty uchar g\nproperty uchar b\n",
                3, "element face 0\nproperty list uchar int vertex_indices\n") +
             "0 0 0 0 0 1 255 0 0\n1 0 0 0 1 0 0 255 0\n0 0 0 0 0 1 255 0 0\n"},
        {"texture coordinates as u and v, and texture_u and texture_v",
         Header(std::string(xyz) + "property float u\nproperty float texture_v\n", 4, faces) +
             "0 0 0 0 0\n1 0 0 1 0\n1 1 0 1 1\n0 1 0 0 1\n3 0 1 2\n3 0 2 3\n"},
        {"the texture a comment names", "ply\nformat ascii 1.0\ncomment TextureFile pic.png\n" +
                                            Header(std::string(xyz) + "property float s\n"
                                                                      "property float t\n",
                                                   4, faces)
                                                .substr(21) +
                                            "0 0 0 0 0\n1 0 0 1 0\n1 1 0 1 1\n0 1 0 0 1\n"
                                            "3 0 1 2\n3 0 2 3\n"},
        {"decimal forms: exponents, signs, a point alone, a comma",
         Header(xyz, 3, "element face 1\nproperty list uchar int vertex_indices\n") +
             "1e2 -2.E1 +.5\n-1E-2 0 3,25\n1. 7 -0\n3 0 1 2\n"},
        {"a point cloud whose unmeasured points are not numbers",
         Header(xyz, 3) + "0 0 0\nnan nan nan\n1 inf 0\n"},
        {"a triangle of a non-finite position",
         Header(xyz, 3, faces) + "0 0 0\n1 nan 0\n0 1 0\n"
                                 "3 0 1 2\n3 0 1 2\n",
         false},
    };
    TempFolder folder("vorn-ply");
    std::ofstream(folder.File("pic.png"), std::ios::binary) << "";
    for (const Same& c : cases) {
        for (const Form& form : Forms(c.ascii)) {
            SCOPED_TRACE(std::string(c.what) + ", " + form.name);
            std::string path = Write(folder, form.bytes);
            std::string own = ByOwnReader(path), expected = ByImporter(path);
            EXPECT_EQ(own.empty(), !c.built) << own;
            EXPECT_EQ(own, expected);
        }
    }
}

// Debian's copy of the importer's own PLY test models: every one is ours, and builds the same.
TEST(ConvertPly, TheImporterTestModelsBuildTheSame) {
    size_t models = 0;
    for (const char* folder : {VORN_ASSIMP_MODELS "/PLY", VORN_ASSIMP_MODELS "-nonbsd/PLY"}) {
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(folder, missing)) {
            if (entry.path().extension() != ".ply")
                continue;
            SCOPED_TRACE(entry.path().string());
            ++models;
            std::string own = ByOwnReader(entry.path().string());
            std::string expected = ByImporter(entry.path().string());
            EXPECT_FALSE(own.empty());
            if (expected.empty()) // pond.0.ply ends 69 bytes short of its last vertex
                EXPECT_EQ(own.rfind("broken: ", 0), 0u) << own;
            else
                EXPECT_EQ(own, expected);
        }
    }
    EXPECT_GE(models, 8u);
}

// Where the importer is wrong, the record holds what the file says.
TEST(ConvertPly, ReadsWhatTheImporterMisreads) {
    // 32-bit integer colours are 0 to 255 (the importer adds a half to int ones and reads uint
    // ones as 0 to 65535).
    Reading colours = Read(Header(std::string(xyz) + "property int red\nproperty uint green\n"
                                                     "property int blue\nproperty uint alpha\n",
                                  1) +
                           "0 0 0 255 0 51 255\n");
    ASSERT_EQ(colours.verdict, OwnRead::Taken);
    EXPECT_EQ(colours.record.meshes[0].colours[0], (RecordColour{1, 0, 0.2f, 1}));

    // Faces of fewer than three corners are left out with a note (the importer makes points and
    // lines of them); a file of none but those is its vertices as points.
    Reading some = Read(Header(xyz, 4, "element face 4\nproperty list uchar int vertex_indices\n") +
                        square + "2 0 1\n1 3\n0\n3 0 1 2\n");
    ASSERT_EQ(some.verdict, OwnRead::Taken);
    EXPECT_EQ(some.record.meshes[0].triangles, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(some.record.notes, (std::vector<std::string>{"3 faces of fewer than three corners "
                                                           "left out"}));
    Reading none = Read(Header(xyz, 4, "element face 1\nproperty list uchar int vertex_indices\n") +
                        square + "2 0 1\n");
    ASSERT_EQ(none.verdict, OwnRead::Taken);
    EXPECT_EQ(none.record.meshes[0].primitive, ModelPrimitive::Points);
    EXPECT_EQ(none.record.meshes[0].triangles, (std::vector<uint32_t>{0, 1, 2, 3}));

    // The texture a comment names, without the spaces after its name (the importer keeps them,
    // and then finds no such file).
    Reading texture = Read("ply\nformat ascii 1.0\ncomment VCGLIB generated\n"
                           "comment TextureFile  my texture.png \r\n" +
                           Header(xyz, 4, faces).substr(21) + square + "3 0 1 2\n3 0 2 3\n");
    ASSERT_EQ(texture.verdict, OwnRead::Taken);
    EXPECT_EQ(texture.record.materials[0].texture, "my texture.png");

    // CRLF line ends, in the header of a binary file too, and blank lines in an ascii body.
    std::string crlf = Header(xyz, 4, faces) + square + "3 0 1 2\n3 0 2 3\n";
    for (std::string bytes : {crlf, PlyBinary(crlf, false)}) {
        size_t      body = bytes.find("end_header\n") + 11;
        std::string header = bytes.substr(0, body), rest = bytes.substr(body);
        for (size_t at = 0; (at = header.find('\n', at)) != std::string::npos; at += 2)
            header.insert(at, "\r");
        if (rest[0] == '0')
            rest = "\r\n" + rest + "\n\n";
        Reading read = Read(header + rest);
        ASSERT_EQ(read.verdict, OwnRead::Taken) << bytes.size();
        EXPECT_EQ(read.record.meshes[0].positions.size(), 4u);
        EXPECT_EQ(read.record.meshes[0].triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    }
}

// What only the importer reads is handed back to it.
TEST(ConvertPly, HandsBackWhatOnlyTheImporterReads) {
    const std::pair<const char*, std::string> cases[] = {
        {"a concave face of five corners",
         Header(xyz, 5, "element face 1\nproperty list uchar int vertex_indices\n") +
             "0 0 0\n2 0 0\n2 2 0\n1 0.5 0\n0 2 0\n5 0 1 2 3 4\n"},
        {"a face of five corners, three in a line",
         Header(xyz, 5, "element face 1\nproperty list uchar int vertex_indices\n") +
             "0 0 0\n1 0 0\n2 0 0\n2 2 0\n0 2 0\n5 0 1 2 3 4\n"},
        {"triangle strips",
         Header(xyz, 4, "element tristrips 1\nproperty list int int vertex_indices\n") + square +
             "4 0 1 3 2\n"},
        {"a material element",
         Header(xyz, 4, "element material 1\nproperty float diffuse_red\n") + square + "1\n"},
        {"texture coordinates per face corner",
         Header(xyz, 4,
                "element face 1\nproperty list uchar int vertex_indices\n"
                "property list uchar float texcoord\n") +
             square + "3 0 1 2 6 0 0 1 0 1 1\n"},
        {"two vertex elements",
         Header(xyz, 4, "element vertex 1\nproperty float x\n") + square + "0\n"},
        {"faces before their vertices",
         "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int vertex_indices\n"
         "element vertex 3\n" +
             std::string(xyz) + "end_header\n3 0 1 2\n0 0 0\n1 0 0\n0 1 0\n"},
    };
    for (const auto& [what, ascii] : cases) {
        for (const Form& form : Forms(ascii)) {
            SCOPED_TRACE(std::string(what) + ", " + form.name);
            Reading read = Read(form.bytes);
            EXPECT_EQ(read.verdict, OwnRead::Declined) << read.problem;
            EXPECT_TRUE(read.record.meshes.empty());
        }
    }
}

// A broken file is refused with the reason, naming the element and its instance where there is
// one, and without a large allocation for counts its bytes cannot hold.
TEST(ConvertPly, RefusesBrokenFilesWithTheirReason) {
    std::string tri = Header(xyz, 3, "element face 1\nproperty list uchar int vertex_indices\n") +
                      "0 0 0\n1 0 0\n0 1 0\n";
    struct Case {
        const char* what;
        std::string ascii;
        const char* problem;
        const char* binaryProblem = nullptr; // where the binary forms find another fault
        bool        asciiOnly = false;       // a fault that only text can have
    };
    const Case cases[] = {
        {"not a PLY file", "solid cube\nendsolid\n", "does not start with a \"ply\" line"},
        {"no format line", "ply\nelement vertex 0\nend_header\n", "no format line", nullptr, true},
        {"an unknown format", "ply\nformat utf8 1.0\nend_header\n", "the format \"utf8\" is not",
         nullptr, true},
        {"no end_header", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n",
         "no end_header line"},
        {"an unknown type", Header("property int64 x\n", 1) + "0\n",
         "property \"x\": its type \"int64\" is not one of PLY's"},
        {"a real list count",
         Header(xyz, 1, "element face 1\nproperty list float int vertex_indices\n") +
             "0 0 0\n3 0 0 0\n",
         "a list's count type \"float\""},
        {"a property before any element", "ply\nformat ascii 1.0\nproperty float x\nend_header\n",
         "before any element", nullptr, true},
        {"a count that is not one", "ply\nformat ascii 1.0\nelement vertex -3\nend_header\n",
         "element \"vertex\": its count \"-3\" is not a number"},
        {"no vertex element", "ply\nformat ascii 1.0\nelement face 0\nend_header\n",
         "declares no vertex element"},
        {"no vertices", Header(xyz, 0), "holds no vertices"},
        {"no z", Header("property float x\nproperty float y\n", 1) + "0 0\n",
         "the vertices have no z coordinate"},
        {"more vertices than the bytes can hold", Header(xyz, 4000000000) + "0 0 0\n",
         "element \"vertex\": 4000000000 of them take at least"},
        {"more faces than the bytes can hold",
         Header(xyz, 3, "element face 4294967295\nproperty list uchar int vertex_indices\n") +
             "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         "element \"face\": 4294967295 of them take at least"},
        {"a file that ends before its faces", tri, "element \"face\": 1 of them take at least"},
        {"a face cut short", tri + "3 0 1    \n",
         "face 0 (of 1): its line ends before all its values",
         "face 0 (of 1): its list of 3 values runs past the file's end"},
        {"a vertex cut short", Header(xyz, 3) + "0.000 0 0\n1.000 0 0\n0 1\n",
         "vertex 2 (of 3): its line ends before all its values", nullptr, true},
        {"an index out of range", tri + "3 0 1 3\n",
         "face 0 (of 1): it names vertex 3, and the file has 3 vertices"},
        {"a negative index", tri + "3 0 -1 2\n", "face 0 (of 1): it names vertex -1"},
        {"a list longer than the file", tri + "200 0 1 2\n",
         "face 0 (of 1): its list of 200 values"},
        {"a word that is not a number", Header(xyz, 1) + "0 zero 0\n",
         "vertex 0 (of 1): \"zero\" is not a number", nullptr, true},
        {"more digits before the point than the importer's reader counts",
         Header(xyz, 1) + "0 12345678901234567890.5 0\n", "\"12345678901234567890.5\" is not",
         nullptr, true},
        {"an exponent of more digits than it counts",
         Header(xyz, 1) + "0 1e00000000000000000001 0\n",
         "\"1e00000000000000000001\" is not a number", nullptr, true},
        {"a number without its exponent", Header(xyz, 1) + "0 1e 0\n", "\"1e\" is not a number",
         nullptr, true},
        {"a real where an integer goes", tri + "3 0 1 2.0\n", "\"2.0\" is not an integer", nullptr,
         true},
        {"an unread element cut short",
         Header(xyz, 3, "element edge 2\nproperty int a\nproperty list uchar int b\n") +
             "0 0 0\n1 0 0\n0 1 0\n1 2 0 1\n",
         "element \"edge\""},
    };
    for (const Case& c : cases) {
        std::vector<Form> forms = Forms(c.ascii);
        if (c.asciiOnly || c.ascii.find("end_header\n") == std::string::npos)
            forms.resize(1);
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(c.what) + ", " + form.name);
            Reading     read = Read(form.bytes);
            const char* problem =
                c.binaryProblem && form.bytes != c.ascii ? c.binaryProblem : c.problem;
            EXPECT_EQ(read.verdict, OwnRead::Broken);
            EXPECT_NE(read.problem.find(problem), std::string::npos) << read.problem;
        }
    }
    EXPECT_EQ(Read("").problem, "the file is empty");
}

// Every prefix of a file of each form is read without fault: refused, or taken whole.
TEST(ConvertPly, EveryPrefixIsReadWithoutFault) {
    std::string file =
        Header(std::string(xyz) + "property uchar red\nproperty list uchar int extra\n", 5,
               "element face 3\nproperty list uchar int vertex_indices\n") +
        "0 0 0 1 0\n1 0 0 2 1 5\n1 1 0 3 0\n0 1 0 4 0\n0.5 0.5 1 5 0\n4 0 1 2 3\n3 0 1 4\n"
        "3 1 2 4\n";
    for (const Form& form : Forms(file)) {
        SCOPED_TRACE(form.name);
        for (size_t size = 0; size < form.bytes.size(); ++size) {
            Reading read = Read(form.bytes.substr(0, size));
            if (read.verdict == OwnRead::Taken) {
                EXPECT_NE(SceneFromRecord(std::move(read.record)), nullptr) << size;
            } else {
                EXPECT_EQ(read.verdict, OwnRead::Broken) << size;
            }
        }
    }
}

} // namespace
