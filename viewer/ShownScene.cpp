// ShownScene: its teardown, and the one load that opening, dropping and reloading a file share.
#include "viewer/ShownScene.h"

#include "anim/KeyFrame.h"
#include "anim/KeyFrameExtras.h"
#include "app/DemoApplication.h"
#include "resource/Kernel.h"
#include "resource/Texture.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"
#include "scene/MeshPrimitives.h"
#include "scene/SceneExtras.h"
#include "viewer/PlainTextures.h"

#include <utility>

namespace {

// Whether some triangle of the posed scene covers an area: one whose two edges are not parallel
// (to a millionth of their lengths), or the scene has points or lines to draw.
bool HasArea(CMeshFrame& scene) {
    scene.Animate();
    for (int32_t m = 0; m < scene.meshCount; ++m) {
        const CMesh& mesh = scene.meshes[m];
        if (mesh.primitives && mesh.primitives->indexCount > 0)
            return true;
        for (int32_t g = 0; g < mesh.faceGroupCount; ++g) {
            const CMeshFace& group = mesh.faceGroups[g];
            for (int32_t i = 0; i + 2 < group.indexCount; i += 3) {
                const uint32_t* t = group.indices + i;
                if (t[0] >= uint32_t(mesh.vertexCount) || t[1] >= uint32_t(mesh.vertexCount) ||
                    t[2] >= uint32_t(mesh.vertexCount))
                    continue;
                const MeshVertex &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]],
                                 &c = mesh.vertices[t[2]];
                double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
                double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
                double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
                double cross = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
                double lengths = (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) *
                                 (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (cross > 1e-12 * lengths && cross > 0.0)
                    return true;
            }
        }
    }
    return false;
}

// Reads the animation's extras block (its morph weights) and keeps the weights only when they fit
// the scene; otherwise drops them (the meshes keep their own weights) and returns why.
std::string LoadMorphWeights(ShownScene& next) {
    std::string name = next.file.model ? next.file.path + ": the extras block of its converted "
                                                          "animation"
                                       : next.animationFile + ": the extras block";
    if (!LoadKeyFrameExtras(next.animation, next.animationFile.c_str()))
        return name + " is refused (vorn-tool validate names the problem), so the morph targets "
                      "keep their own weights";
    if (MorphWeightsFit(*next.scene, *next.animation))
        return "";
    ReleaseMorphWeights(next.animation);
    return name + " names morph weights for meshes of the scene that do not have as many "
                  "targets, so the morph targets keep their own weights";
}

} // namespace

ShownScene::~ShownScene() {
    delete scene; // it points at the animation
    delete animation;
}

ShownScene::ShownScene(ShownScene&& other) noexcept
    : index(other.index), file(std::move(other.file)), sceneFile(std::move(other.sceneFile)),
      animationFile(std::move(other.animationFile)), scene(other.scene), animation(other.animation),
      resources(std::move(other.resources)), warning(std::move(other.warning)),
      extrasWarning(std::move(other.extrasWarning)), morphWarning(std::move(other.morphWarning)),
      hasArea(other.hasArea) {
    other.scene = nullptr, other.animation = nullptr;
}

ShownScene& ShownScene::operator=(ShownScene&& other) noexcept {
    if (this != &other) {
        delete scene;
        delete animation;
        index = other.index, file = std::move(other.file);
        sceneFile = std::move(other.sceneFile), animationFile = std::move(other.animationFile);
        scene = other.scene, animation = other.animation;
        other.scene = nullptr, other.animation = nullptr;
        resources = std::move(other.resources);
        warning = std::move(other.warning), hasArea = other.hasArea;
        extrasWarning = std::move(other.extrasWarning);
        morphWarning = std::move(other.morphWarning);
    }
    return *this;
}

bool LoadShownScene(const ViewerFile& file, size_t index, const std::string& sceneFile,
                    const std::string& animationFile, const float* poseAt, ShownScene* out,
                    std::string* problem, std::vector<TextureProblem>* textureProblems) {
    textureProblems->clear();
    ShownScene next;
    next.index = index, next.file = file;
    next.sceneFile = sceneFile, next.animationFile = animationFile;
    std::string failure;
    CTexture::mipmapping = file.model; // a model's textures are mipmapped, a .MES scene's not
    bool loaded = LoadSceneFiles(next.sceneFile, next.animationFile, &next.scene, &next.animation,
                                 &failure, &next.warning);
    CTexture::mipmapping = false;
    if (loaded)
        DetachPlainTextures();
    next.resources = ResourceSet::Take(); // also what a failed load left in the registry
    *textureProblems = next.resources.Problems();
    if (!loaded) {
        *problem = file.model ? file.path + ": its converted scene could not be loaded: " + failure
                              : failure;
        return false;
    }
    if (!LoadSceneExtras(next.scene, next.sceneFile.c_str()))
        next.extrasWarning =
            (file.model ? file.path + ": the extras block of its converted scene"
                        : next.sceneFile + ": the extras block") +
            " is refused (vorn-tool validate names the problem), so the scene is drawn without its "
            "vertex colours, material extras, skins, morph targets, points and lines";
    next.morphWarning = LoadMorphWeights(next);
    if (poseAt)
        PoseKeyFrameAt(next.animation, *poseAt);
    next.hasArea = HasArea(*next.scene);
    *out = std::move(next);
    return true;
}
