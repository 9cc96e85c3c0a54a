// CKernel's registry release and the CMaterial data it holds, with the fake driver standing in
// for the texture objects.
#include "resource/Kernel.h"

#include "gl/fake/FakeGL.h"
#include "resource/Material.h"
#include "resource/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> teardown; // what went, in order

vorn::PFN_glDeleteTextures recordDeleteTextures;

// Logs each deleted texture name in `teardown`, then forwards to the saved fake entry point so the
// fake driver still records the call for `Count`.
void APIENTRY LogDeleteTextures(GLsizei count, const GLuint* names) {
    for (GLsizei i = 0; i < count; ++i)
        teardown.push_back("texture " + std::to_string(names[i]));
    recordDeleteTextures(count, names);
}

class LoggedMaterial : public CMaterial {
public:
    // Logs `name` from the derived destructor, which runs before the base one, so the material's
    // name is still there.
    ~LoggedMaterial() override { teardown.push_back(std::string("material ") + name); }
};

CMaterial* NewMaterial(const char* name, CTexture* texture) {
    CMaterial* material = new LoggedMaterial;
    material->SetName(name);
    material->texture = texture;
    return material;
}

CTexture* NewTexture(const char* name) {
    CTexture* texture = new CTexture;
    texture->SetName(name);
    return texture;
}

// Two textures and three materials sharing them, as a loaded scene leaves the registry.
void FillRegistry() {
    // The fake driver hands out texture names in naming order, so wood becomes 1 and stone 2;
    // these are the "texture 1" and "texture 2" entries expected below.
    CKernel::textureList = NewTexture("wood");
    CKernel::textureList->Append(NewTexture("stone"));
    CTexture* wood = CKernel::textureList;
    CKernel::materialList = NewMaterial("floor", wood);
    CKernel::materialList->Append(NewMaterial("wall", wood));
    CKernel::materialList->Append(NewMaterial("plain", nullptr));
}

const std::vector<std::string> materialsThenTextures = {"material floor", "material wall",
                                                        "material plain", "texture 1", "texture 2"};

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::ForgetBinding();
        fakegl::Install();
        // The fake's entry point must be saved before it is replaced, or `LogDeleteTextures` would
        // forward to itself.
        recordDeleteTextures = vorn::glDeleteTextures;
        vorn::glDeleteTextures = &LogDeleteTextures;
        teardown.clear();
    }
    void TearDown() override { CKernel::ReleaseResources(); }
};

TEST_F(KernelTest, ReleaseResourcesDeletesMaterialsThenTexturesOnce) {
    CKernel::ReleaseResources(); // empty: nothing happens
    EXPECT_TRUE(fakegl::Calls().empty());

    FillRegistry();
    // Drops the creation calls made by `FillRegistry`, so only what the release does is counted.
    fakegl::ClearCalls();
    CKernel::ReleaseResources();
    EXPECT_EQ(teardown, materialsThenTextures);
    EXPECT_EQ(CKernel::materialList, nullptr);
    EXPECT_EQ(CKernel::textureList, nullptr);
    // Wood is shared by two materials yet gives one delete call; each texture is deleted once, not
    // once per material.
    EXPECT_EQ(fakegl::Count("glDeleteTextures"), 2);

    // A second release finds the registry empty: the log and the driver's call count stay
    // unchanged.
    CKernel::ReleaseResources();
    EXPECT_EQ(teardown.size(), materialsThenTextures.size());
    EXPECT_EQ(fakegl::Calls().size(), 2u);
}

TEST_F(KernelTest, DeletingAKernelEmptiesTheRegistry) {
    CKernel* kernel = new CKernel;
    FillRegistry();
    // Deleting any kernel empties the static registry, the same as `ReleaseResources`.
    delete kernel;
    EXPECT_EQ(teardown, materialsThenTextures);
    EXPECT_EQ(CKernel::materialList, nullptr);
    EXPECT_EQ(CKernel::textureList, nullptr);
}

TEST_F(KernelTest, AMaterialStartsWithoutTexture) {
    CMaterial material;
    EXPECT_EQ(material.texture, nullptr);
    EXPECT_EQ(material.name, nullptr);
}

} // namespace
