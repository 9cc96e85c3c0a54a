// Fuzz target: one of the converter's own model readers (tools/convert/OwnReaders.h), fed the input
// as a whole file. The reader is named by the environment, VORN_FUZZ_READER=obj (an extension of
// OwnReaders() without its dot): fuzz/run.sh runs this binary as target read-EXT for each row of
// the table, so a new reader is fuzzed without a new target. A record the reader takes is made
// into the importer's scene (SceneFromRecord) and built into a .MES scene and its animation in
// memory (BuildScene, SampleAnimation), which must then encode; nothing is written to disk and the
// importer's own file readers are never called, so every instruction run is ours or a decoder's.
#include "FuzzFiles.h"
#include "tools/content/KnxWriter.h"
#include "tools/content/MesWriter.h"
#include "tools/convert/Convert.h"
#include "tools/convert/OwnReaders.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char* const modelFolder = "in"; // empty: a model's own files are never found

const OwnReader* reader;
std::string      fileName;

// The scene and animation (or none) built from a record, encoded as the converter writes them.
void Build(const aiScene& input) {
    ConvertedScene scene;
    std::string    why;
    if (!BuildScene(input, "model", modelFolder, &scene, &why))
        return;
    std::vector<uint8_t> bytes;
    FUZZ_CHECK(EncodeMes(scene.scene, &bytes, &why));
    if (input.mNumAnimations == 0)
        return;
    // An animation of many minutes is sampled within the converter's limits, but takes longer
    // than a fuzzing run allows under the sanitizers: the harness samples those of a few
    // megabytes of keys.
    const aiAnimation& given = *input.mAnimations[0];
    double             first = 0.0, last = 0.0;
    auto               span = [&](double time) {
        first = std::min(first, time);
        last = std::max(last, time);
    };
    for (unsigned c = 0; c < given.mNumChannels; ++c) {
        const aiNodeAnim& channel = *given.mChannels[c];
        for (unsigned k = 0; k < channel.mNumPositionKeys; ++k)
            span(channel.mPositionKeys[k].mTime);
        for (unsigned k = 0; k < channel.mNumRotationKeys; ++k)
            span(channel.mRotationKeys[k].mTime);
        for (unsigned k = 0; k < channel.mNumScalingKeys; ++k)
            span(channel.mScalingKeys[k].mTime);
    }
    for (unsigned c = 0; c < given.mNumMorphMeshChannels; ++c) {
        const aiMeshMorphAnim& channel = *given.mMorphMeshChannels[c];
        for (unsigned k = 0; k < channel.mNumKeys; ++k)
            span(channel.mKeys[k].mTime);
    }
    double seconds = given.mTicksPerSecond > 0.0 ? (last - first) / given.mTicksPerSecond : 0.0;
    if (!(seconds * 30.0 * double(scene.scene.nodes.size() + 1) * 28.0 <= double(8 << 20)))
        return;
    KnxAnimation animation;
    if (SampleAnimation(*input.mAnimations[0], 30.0, &scene, &animation, &why))
        FUZZ_CHECK(EncodeKnx(animation, &bytes, &why));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    EnterPrivateDirectory(argc, argv);
    std::filesystem::create_directory(modelFolder);
    const char* name = std::getenv("VORN_FUZZ_READER");
    reader = name ? FindOwnReader(std::string(".") + name) : nullptr;
    if (!reader) {
        std::fprintf(stderr, "vorn-fuzz-read: VORN_FUZZ_READER names no own reader; they are:");
        for (const OwnReader& row : OwnReaders())
            std::fprintf(stderr, " %s", row.extension + 1);
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    fileName = std::string("model") + reader->extension;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ModelRecord record;
    std::string why;
    OwnRead     read = reader->read(data, size, ModelSource{fileName, modelFolder}, &record, &why);
    if (read == OwnRead::Broken)
        FUZZ_CHECK(!why.empty());
    if (read != OwnRead::Taken)
        return 0;
    if (ScenePointer scene = SceneFromRecord(std::move(record)))
        Build(*scene);
    return 0;
}
