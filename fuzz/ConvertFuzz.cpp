// Fuzz target: the model converter fed from memory. The input is a format line ("obj", "gltf",
// "glb", "ply", "stl" or "dae" and "\n") followed by the model's bytes. The converter's own reader
// of the format, where it has one, or else the importer reads them with the converter's settings;
// the scene, the animation (or the rest pose) and the textures are built and written as
// `vorn-tool convert` writes them, into the private directory's "out" folder, and the engine then
// loads what was written: a scene the converter accepts must load as a consistent model with an
// animation that fits it.
//
// The importer keeps only the readers of these formats: without that, a mutated input is taken up
// by whichever of its many readers claims it, and the time goes to formats users seldom bring.
// The importer is not instrumented: what goes wrong inside it is an importer finding
// (fuzz/importer-findings.md), told apart by fuzz/run.sh from the stack of the crash.
#include "CheckedGL.h"
#include "FuzzFiles.h"
#include "ModelChecks.h"
#include "anim/KeyFrame.h"
#include "resource/Kernel.h"
#include "scene/MeshFrame.h"
#include "tools/content/FileBytes.h"
#include "tools/content/MesWriter.h"
#include "tools/convert/Convert.h"
#include "tools/convert/OwnReaders.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const formats[] = {"obj", "gltf", "glb", "ply", "stl", "dae"};
const char* const modelFolder = "in"; // empty: a model's own texture files are never found
const char* const outFolder = "out";

Assimp::Importer*                  importer;     // one for the whole run, as its set-up is slow
std::vector<Assimp::BaseImporter*> unregistered; // kept, as the importer no longer owns them

// The format named by the input's first line, or null; *skip is the line's length with its "\n".
const char* Format(const uint8_t* data, size_t size, size_t* skip) {
    const void* newline = std::memchr(data, '\n', size < 5 ? size : 5);
    if (!newline)
        return nullptr;
    size_t length = static_cast<size_t>(static_cast<const uint8_t*>(newline) - data);
    for (const char* format : formats) {
        if (std::strlen(format) == length && std::memcmp(format, data, length) == 0) {
            *skip = length + 1;
            return format;
        }
    }
    return nullptr;
}

// As the converter does: a texture whose image cannot be had becomes a plain one, and a plain
// texture can only fail to be written.
void WriteTextures(const aiScene& input, ConvertedScene* scene, StagedFiles* files) {
    for (ConvertTexture& texture : scene->textures) {
        std::string   path = std::string(outFolder) + "/" + texture.name + ".TGA", why;
        TextureResult written;
        if (WriteConvertedTexture(input, modelFolder, texture, path, files, &written, &why))
            continue;
        FUZZ_CHECK(!texture.plain && !written.notWritten);
        texture.plain = true;
        FUZZ_CHECK(WriteConvertedTexture(input, modelFolder, texture, path, files, &written, &why));
    }
}

void RestPose(const MesScene& scene, KnxAnimation* out) {
    out->frameCount = 1;
    for (const MesNode& node : scene.nodes)
        out->tracks.push_back(KnxTrackData{node.name, node.parent, {node.pose}});
}

// Loads the written scene and animation through the engine, as the demo does after a conversion.
void LoadWritten() {
    InstallCheckedGL();
    CMeshFrame* frame = new CMeshFrame;
    CKeyFrame*  animation = new CKeyFrame;
    FUZZ_CHECK(frame->Load("out/model.MES"));
    CheckLoadedFrame(*frame);
    CheckRegistry();
    FUZZ_CHECK(animation->Load("out/model.KNX"));
    CheckLoadedAnimation(*animation);
    FUZZ_CHECK(frame->SetKeyFrame(animation));
    delete frame;
    delete animation;
    CKernel::ReleaseResources();
    ClearCheckedGL();
}

// The scene, the animation or the rest pose and the textures, written and loaded again.
void Convert(const aiScene& input) {
    ConvertedScene scene;
    KnxAnimation   animation;
    std::string    why;
    if (!BuildScene(input, "model", modelFolder, &scene, &why))
        return;
    if (input.mNumAnimations > 0) {
        if (!SampleAnimation(*input.mAnimations[0], 30.0, &scene, &animation, &why))
            return;
    } else {
        RestPose(scene.scene, &animation);
    }
    std::error_code ignored;
    std::filesystem::remove_all(outFolder, ignored);
    FUZZ_CHECK(std::filesystem::create_directory(outFolder));
    {
        StagedFiles files;
        WriteTextures(input, &scene, &files);
        FUZZ_CHECK(WriteMes(&files, "out/model.MES", scene.scene, &why));
        FUZZ_CHECK(WriteKnx(&files, "out/model.KNX", animation, &why));
        std::string failed;
        FUZZ_CHECK(files.Commit(&failed, &why));
    }
    LoadWritten();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    EnterPrivateDirectory(argc, argv);
    std::filesystem::create_directory(modelFolder);
    importer = new Assimp::Importer;
    importer->SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                 aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    std::vector<Assimp::BaseImporter*> kept;
    for (const char* format : formats)
        kept.push_back(importer->GetImporter(format));
    for (size_t i = 0; i < importer->GetImporterCount(); ++i) {
        Assimp::BaseImporter* reader = importer->GetImporter(i);
        if (std::find(kept.begin(), kept.end(), reader) == kept.end())
            unregistered.push_back(reader);
    }
    for (Assimp::BaseImporter* reader : unregistered)
        FUZZ_CHECK(importer->UnregisterLoader(reader) == AI_SUCCESS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t      skip = 0;
    const char* format = Format(data, size, &skip);
    if (!format)
        return -1; // not kept in the corpus
    // As the converter does: a format with a reader of our own goes to it first, and a file that
    // it finds broken goes no further.
    ModelRecord      record;
    const OwnReader* reader = FindOwnReader(std::string(".") + format);
    ModelSource      source{std::string("model.") + format, modelFolder};
    std::string      why;
    OwnRead          read =
        reader ? reader->read(data + skip, size - skip, source, &record, &why) : OwnRead::Declined;
    if (read == OwnRead::Broken)
        return 0;
    if (read == OwnRead::Taken) {
        if (ScenePointer own = SceneFromRecord(std::move(record))) {
            Convert(*own);
            return 0;
        }
    }
    const aiScene* input =
        importer->ReadFileFromMemory(data + skip, size - skip, ConvertImportFlags(), format);
    if (input)
        Convert(*input);
    importer->FreeScene();
    return 0;
}
