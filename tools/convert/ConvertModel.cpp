// ConvertModel: import, checks, the scene, the animation (or the rest pose), the textures and the
// two files, in that order.
#include "tools/convert/ConvertModel.h"

#include "io/FileName.h"
#include "tools/content/FileBytes.h"
#include "tools/content/MesWriter.h"
#include "tools/convert/OwnReaders.h"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Hands the importer's progress to the request's callback.
class Progress : public Assimp::ProgressHandler {
public:
    explicit Progress(const ConvertRequest& request) : request(request) {}
    void Stage(const char* what, float fraction = -1.0f) {
        if (request.progress)
            request.progress(what, fraction, request.progressContext);
    }
    bool Update(float percentage) override {
        Stage("reading the model", percentage);
        return true;
    }

private:
    const ConvertRequest& request;
};

// A name that stays in OUTDIR: not empty, not "." or "..", without a folder separator.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

// The scene that our own reader for the file's format makes of it, or null: no reader of ours for
// the extension, a file beyond its subset, or one that cannot be read (the importer then reads it,
// or names why not); or, with *broken set and the problem, a file that cannot be of its format at
// all (the importer is not asked). The reader's notes go into notes.
ScenePointer ReadByOwnReader(const std::string& input, bool* broken, std::string* problem,
                             std::vector<std::string>* notes) {
    const OwnReader* reader = FindOwnReader(LowerExtension(input));
    if (!reader)
        return nullptr;
    ModelSource source{std::filesystem::path(input).filename().string(),
                       std::filesystem::path(input).parent_path().string()};
    ModelRecord record;
    {
        std::vector<unsigned char> bytes;
        std::string                why;
        if (!ReadWholeFile(input.c_str(), &bytes, &why))
            return nullptr;
        OwnRead read = reader->read(bytes.data(), bytes.size(), source, &record, &why);
        if (read == OwnRead::Broken) {
            *broken = true;
            *problem = input + ": " + why;
        }
        if (read != OwnRead::Taken)
            return nullptr;
        notes->insert(notes->end(), record.notes.begin(), record.notes.end());
    } // the file's bytes are freed before the scene is made
    return SceneFromRecord(std::move(record));
}

// Gives each mesh that holds vertices but no face (a point cloud, as some readers give it) one
// point per vertex, which the importer's checks then take.
void FacelessToPoints(aiScene* scene) {
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        aiMesh* mesh = scene->mMeshes[m];
        if (!mesh || mesh->mNumFaces > 0 || mesh->mNumVertices == 0 || !mesh->mVertices)
            continue;
        mesh->mFaces = new aiFace[mesh->mNumVertices];
        mesh->mNumFaces = mesh->mNumVertices;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            mesh->mFaces[v].mNumIndices = 1;
            mesh->mFaces[v].mIndices = new unsigned[1]{v};
        }
        mesh->mPrimitiveTypes = aiPrimitiveType_POINT;
    }
}

} // namespace

// A model refused for a mesh without faces is read again without any step, its faceless meshes
// made points, and then checked and processed.
const aiScene* ReadWithPoints(Assimp::Importer& importer, const std::string& input) {
    if (const aiScene* scene = importer.ReadFile(input, ConvertImportFlags()))
        return scene;
    if (!std::strstr(importer.GetErrorString(), "contains no faces"))
        return nullptr;
    const aiScene* raw = importer.ReadFile(input, 0);
    if (!raw)
        return nullptr;
    FacelessToPoints(const_cast<aiScene*>(raw)); // the importer's own, before any step has run
    return importer.ApplyPostProcessing(ConvertImportFlags());
}

namespace {

// The model, finished (FinishMeshes), with the own reader's notes into notes; or null with the
// problem saying why it cannot be read.
ScenePointer Import(Assimp::Importer& importer, const std::string& input,
                    std::vector<std::string>* notes, std::string* problem) {
    std::error_code error;
    if (!std::filesystem::exists(input, error)) {
        *problem = input + ": no such file";
        return nullptr;
    }
    errno = 0;
    FILE* file = std::fopen(input.c_str(), "rb");
    if (!file || std::filesystem::is_directory(input, error)) {
        *problem = input + ": cannot read (" + (file ? "a directory" : std::strerror(errno)) + ")";
        if (file)
            std::fclose(file);
        return nullptr;
    }
    std::fclose(file);
    bool broken = false;
    if (ScenePointer own = ReadByOwnReader(input, &broken, problem, notes))
        return own;
    if (broken)
        return nullptr;
    if (ReadWithPoints(importer, input)) {
        ScenePointer scene(importer.GetOrphanedScene());
        FinishMeshes(scene.get());
        return scene;
    }
    std::string extension = std::filesystem::path(input).extension().string();
    const char* reason = importer.GetErrorString();
    if (!importer.IsExtensionSupported(extension.c_str()) &&
        std::strstr(reason, "No suitable reader"))
        *problem = input + ": not a model format that can be converted";
    else
        *problem = input + ": cannot be read as a model: " + reason;
    return nullptr;
}

// Frees the input's meshes once the scene is built from them: on a large model they are most of
// the input's memory, which the files laid out next can then reuse.
void FreeMeshes(const ScenePointer& input) {
    for (unsigned m = 0; m < input->mNumMeshes; ++m) {
        DeleteMesh(input->mMeshes[m], input.get_deleter().blockFaces);
        input->mMeshes[m] = nullptr;
    }
}

// The folder that the model's own file names are relative to.
std::string ModelFolder(const std::string& input) {
    std::string folder = std::filesystem::path(input).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string Join(const std::string& folder, const std::string& file) {
    return (std::filesystem::path(folder) / file).string();
}

// Writes every texture into files; one whose image cannot be had is written as a plain texture of
// its first material's colour, with a note saying so. False when a file cannot be written: a full
// disk never turns an image into a plain colour.
bool WriteTextures(const aiScene& input, const ConvertRequest& request, Progress* progress,
                   StagedFiles* files, ConvertResult* result, std::string* problem) {
    std::string     modelFolder = ModelFolder(request.input);
    ConvertedScene& scene = result->scene;
    for (size_t i = 0; i < scene.textures.size(); ++i) {
        ConvertTexture& texture = scene.textures[i];
        progress->Stage("writing textures", float(i) / float(scene.textures.size()));
        std::string   path = Join(request.outFolder, texture.name + ".TGA"), why;
        TextureResult written;
        if (!WriteConvertedTexture(input, modelFolder, texture, path, files, &written, &why)) {
            if (texture.plain || written.notWritten) {
                *problem = path + ": " + why;
                return false;
            }
            scene.notes.push_back("texture \"" + texture.reference + "\": " + why +
                                  "; drawn in its material's colour instead");
            texture.plain = true;
            if (!WriteConvertedTexture(input, modelFolder, texture, path, files, &written, &why)) {
                *problem = path + ": " + why;
                return false;
            }
        }
        ++result->textures[texture.plain ? 1 : 0];
        char line[64];
        std::snprintf(line, sizeof line, ": %dx%d %s", written.width, written.height,
                      written.alpha ? "RGBA" : "RGB");
        std::string text = "wrote " + path + line;
        if (texture.plain)
            text += " (plain colour)";
        else if (written.width != written.sourceWidth || written.height != written.sourceHeight)
            text += " (resized from " + std::to_string(written.sourceWidth) + "x" +
                    std::to_string(written.sourceHeight) + ")";
        result->written.push_back(text);
    }
    return true;
}

// An animation of one frame that holds every node at its rest pose, for models without one: the
// demo takes a scene together with an animation.
void RestPose(const MesScene& scene, KnxAnimation* out) {
    out->frameCount = 1;
    for (const MesNode& node : scene.nodes)
        out->tracks.push_back(KnxTrackData{node.name, node.parent, {node.pose}});
}

// Animation 0 is the default, so asking for it on a static model gives the rest pose.
bool CheckAnimation(const ConvertRequest& request, const aiScene& input, std::string* problem) {
    unsigned count = input.mNumAnimations;
    bool     outOfRange = request.animation < 0 || request.animation >= long(count);
    if (!request.animationGiven || !outOfRange || (request.animation == 0 && count == 0))
        return true;
    if (count == 0)
        *problem = request.input + ": has no animation, so there is no animation " +
                   std::to_string(request.animation);
    else
        *problem = request.input + ": has " + std::to_string(count) + " animations (0 to " +
                   std::to_string(count - 1) + "), not animation " +
                   std::to_string(request.animation);
    return false;
}

// The textures, the scene and the animation, written into files in that order.
bool WriteFiles(const aiScene& input, const ConvertRequest& request, Progress* progress,
                StagedFiles* files, ConvertResult* result, std::string* problem) {
    if (!WriteTextures(input, request, progress, files, result, problem))
        return false;
    progress->Stage("writing the scene");
    std::string why;
    result->scenePath = Join(request.outFolder, result->name + ".MES");
    if (!WriteMes(files, result->scenePath, result->scene.scene, &why)) {
        *problem = result->scenePath + ": " + why;
        return false;
    }
    result->written.push_back("wrote " + result->scenePath);
    result->animationPath = Join(request.outFolder, result->name + ".KNX");
    if (!WriteKnx(files, result->animationPath, result->animation, &why)) {
        *problem = result->animationPath + ": " + why;
        return false;
    }
    result->written.push_back("wrote " + result->animationPath);
    return true;
}

} // namespace

bool ConvertModel(const ConvertRequest& request, ConvertResult* result, std::string* problem) {
    Progress*        progress = new Progress(request); // the importer owns and deletes it
    Assimp::Importer importer;
    importer.SetProgressHandler(progress);
    ScenePointer input = Import(importer, request.input, &result->scene.notes, problem);
    if (!input || !CheckAnimation(request, *input, problem))
        return false;
    result->name =
        request.name.empty() ? std::filesystem::path(request.input).stem().string() : request.name;
    if (!PlainFileName(result->name))
        result->name = "model";
    progress->Stage("building the scene");
    std::string why;
    if (!BuildScene(*input, result->name, ModelFolder(request.input), &result->scene, &why)) {
        *problem = request.input + ": " + why;
        return false;
    }
    FreeMeshes(input);
    result->animationCount = input->mNumAnimations;
    result->animated = input->mNumAnimations > 0;
    if (result->animated) {
        progress->Stage("sampling the animation");
        const aiAnimation& source = *input->mAnimations[request.animation];
        result->animationName = source.mName.C_Str();
        if (!SampleAnimation(source, request.fps, &result->scene, &result->animation, &why)) {
            *problem = request.input + ": " + why;
            return false;
        }
    } else {
        RestPose(result->scene.scene, &result->animation);
    }
    std::error_code error;
    bool            made = std::filesystem::create_directories(request.outFolder, error);
    if (!std::filesystem::is_directory(request.outFolder, error)) {
        *problem = request.outFolder + ": cannot create the folder" +
                   (error ? " (" + error.message() + ")" : std::string());
        return false;
    }
    // Every file is complete before any replaces one already there, so a conversion that fails
    // leaves the folder as it was (and removes the folder it made).
    StagedFiles files;
    std::string failed;
    bool        written = WriteFiles(*input, request, progress, &files, result, problem);
    if (written) {
        progress->Stage("moving the files into place");
        written = files.Commit(&failed, &why);
        if (!written)
            *problem = failed + ": " + why;
    }
    if (!written) {
        files.Discard();
        result->written.clear();
        if (made)
            std::filesystem::remove(request.outFolder, error); // only when still empty
    }
    return written;
}
