// How the converter finds and decodes a material's image: as the engine finds its textures (any
// letter case, either slash, then the bare file name beside the model), WebP as well as PNG, and
// one note for each image it cannot use, never a silent plain colour.
#include "ConvertedFile.h"
#include "GltfText.h"
#include "ImageFiles.h"
#include "io/TGAImage.h"
#include "tools/convert/ConvertModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A textured square as an OBJ file whose material's image is the given reference.
const char* squareObj = "mtllib m.mtl\nusemtl pic\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";

struct Converted {
    ConvertResult result;
    std::string   problem;
    bool          ok = false;
};

Converted ConvertFile(const std::string& input, const std::string& outFolder) {
    Converted      c;
    ConvertRequest request;
    request.input = input;
    request.outFolder = outFolder;
    c.ok = ConvertModel(request, &c.result, &c.problem);
    EXPECT_TRUE(c.ok) << c.problem;
    return c;
}

// The notes that speak of textures.
std::vector<std::string> TextureNotes(const ConvertResult& result) {
    std::vector<std::string> notes;
    for (const std::string& note : result.scene.notes)
        if (note.find("texture") != std::string::npos)
            notes.push_back(note);
    return notes;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each reference finds its file whatever the case of its folders and name, with either slash,
// from a folder beside the model's, or by its bare name beside the model.
TEST(ConvertTexture, ImagesAreFoundAsTheEngineFindsThem) {
    struct Case {
        const char* file;      // where the image lies, from the test's folder
        const char* reference; // as the material names it
    } cases[] = {
        {"model/textures/checker.png", "textures\\Checker.PNG"},
        {"model/test.png", "TEST.PNG"},
        {"model/Maps/Wood.png", "maps/wood.png"},
        {"model/wood.png", "C:\\Users\\artist\\maps\\Wood.png"},
        {"art/Wood.png", "../ART/wood.PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        TempFolder folder;
        fs::create_directories(fs::path(folder.File(c.file)).parent_path());
        fs::create_directories(folder.File("model"));
        WritePng(folder.File(c.file), Quarters(4));
        std::ofstream(folder.File("model/m.mtl"))
            << "newmtl pic\nKd 1 1 1\nmap_Kd " << c.reference << "\n";
        std::ofstream(folder.File("model/m.obj")) << squareObj;
        Converted converted = ConvertFile(folder.File("model/m.obj"), folder.File("out"));
        EXPECT_EQ(converted.result.textures[0], 1u) << "the image was not written";
        EXPECT_TRUE(TextureNotes(converted.result).empty()) << TextureNotes(converted.result)[0];
    }
}

// An image that cannot be used gives one note naming it and saying why (however many materials
// use it), and its materials their own colour.
TEST(ConvertTexture, EachImageThatCannotBeUsedIsOneNote) {
    struct Case {
        const char* reference;
        std::string bytes; // the file's, or none for no file
        const char* why;
    } cases[] = {
        {"gone.png", "", "not found"},
        {"text.png", "this is no image", "cannot decode"},
        {"cut.webp", std::string("RIFF\x40\0\0\0WEBPVP8L", 16) + "junk", "cannot decode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        TempFolder folder;
        if (!c.bytes.empty())
            std::ofstream(folder.File(c.reference), std::ios::binary) << c.bytes;
        std::ofstream(folder.File("m.mtl"))
            << "newmtl pic\nKd 1 0 0\nmap_Kd " << c.reference << "\nnewmtl pic2\nKd 0 1 0\nmap_Kd "
            << c.reference << "\n";
        std::ofstream(folder.File("m.obj"))
            << squareObj << "usemtl pic2\nv 0 0 1\nv 1 0 1\nv 0 1 1\nf 5/1 6/2 7/3\n";
        Converted                converted = ConvertFile(folder.File("m.obj"), folder.File("out"));
        std::vector<std::string> notes = TextureNotes(converted.result);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find(c.reference), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find(c.why), std::string::npos) << notes[0];
        EXPECT_EQ(converted.result.textures[0], 0u);
    }
    // An image that the meshes showing it map by no texture coordinates (here an OBJ without
    // "vt" lines) would show one texel all over.
    TempFolder folder;
    WritePng(folder.File("pic.png"), Quarters(4));
    std::ofstream(folder.File("m.mtl")) << "newmtl pic\nKd 1 0 0\nmap_Kd pic.png\n";
    std::ofstream(folder.File("m.obj"))
        << "mtllib m.mtl\nusemtl pic\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    Converted                converted = ConvertFile(folder.File("m.obj"), folder.File("out"));
    std::vector<std::string> notes = TextureNotes(converted.result);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("no texture coordinates"), std::string::npos) << notes[0];
    EXPECT_EQ(converted.result.textures[0], 0u);
}

// A WebP image converts to the very texture its PNG twin converts to: as a file an OBJ names, and
// as the image a glTF texture shows through EXT_texture_webp (with no fallback, or in place of
// one, or held inside the file as a data URI).
TEST(ConvertTexture, WebPConvertsAsThePngDoes) {
    TempFolder folder;
    Rgba       image = Quarters(8, true);
    WritePng(folder.File("pic.png"), image);
    WriteWebP(folder.File("pic.webp"), image);
    auto texture = [&](const std::string& out) { return FileText(folder.File(out + "/pic.TGA")); };
    for (const char* file : {"pic.png", "pic.webp"}) {
        std::ofstream(folder.File("m.mtl")) << "newmtl pic\nKd 1 1 1\nmap_Kd " << file << "\n";
        std::ofstream(folder.File("m.obj")) << squareObj;
        ConvertFile(folder.File("m.obj"), folder.File(std::string("obj-") + file));
    }
    std::string png = texture("obj-pic.png");
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(texture("obj-pic.webp"), png);
    // The see-through quarter is written with the colours showing beside it, not the magenta it
    // hides, which filtering would blend into their edges.
    CTGAImage written;
    ASSERT_TRUE(written.Load(folder.File("obj-pic.png/pic.TGA").c_str()));
    ASSERT_EQ(written.GetFormat(), ImageFormatRGBA);
    const uint8_t* p = written.GetPixels();
    for (int i = 0; i < 64; ++i, p += 4)
        EXPECT_FALSE(p[0] == 255 && p[1] == 0 && p[2] == 255) << "texel " << i;

    GltfModel square = Square();
    square.material = R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})";
    square.extensionsUsed = R"(["EXT_texture_webp"])";
    struct Gltf {
        const char* name;
        std::string images;
        const char* textures;
    } gltfs[] = {
        {"only", R"([{"uri":"pic.webp"}])",
         R"([{"extensions":{"EXT_texture_webp":{"source":0}}}])"},
        {"fallback", R"([{"uri":"fallback.png"},{"uri":"pic.webp"}])",
         R"([{"source":0,"extensions":{"EXT_texture_webp":{"source":1}}}])"},
        {"inside",
         R"([{"uri":"fallback.png"},{"uri":"data:image/webp;base64,)" +
             Base64(FileText(folder.File("pic.webp"))) + R"("}])",
         R"([{"source":0,"extensions":{"EXT_texture_webp":{"source":1}}}])"},
    };
    WritePng(folder.File("fallback.png"), Quarters(8));
    for (const Gltf& g : gltfs) {
        SCOPED_TRACE(g.name);
        square.images = g.images, square.textures = g.textures;
        std::string name = std::string(g.name) + ".gltf";
        std::ofstream(folder.File(name)) << GltfText(square);
        Converted                converted = ConvertFile(folder.File(name), folder.File(g.name));
        std::vector<std::string> notes = TextureNotes(converted.result);
        EXPECT_TRUE(notes.empty()) << notes[0];
        std::string written; // an image held in the file takes a name of its own
        for (const auto& entry : std::filesystem::directory_iterator(folder.File(g.name))) {
            if (entry.path().extension() == ".TGA")
                written = FileText(entry.path().string());
        }
        EXPECT_EQ(written, png);
    }
}

} // namespace
