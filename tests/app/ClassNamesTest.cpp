// Every engine class names itself in className from its constructor; the two application classes
// keep their base's "CKernel".
#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "app/Application.h"
#include "app/DemoApplication.h"
#include "app/FrameWnd.h"
#include "core/Unknown.h"
#include "io/FileStream.h"
#include "io/Image.h"
#include "io/TGAImage.h"
#include "render/Camera.h"
#include "render/Font.h"
#include "render/Rasterizer.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "resource/Texture.h"
#include "scene/Face.h"
#include "scene/KeyNode.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Pairs the className text a class must report with a factory that builds a fresh object typed as
// CUnknown*, so classes of different types can share one table.
struct ClassCase {
    const char*                expected;
    std::function<CUnknown*()> make;
};

// Returns a lambda that default-constructs a new T on each call; the caller owns the object, and
// the loop below frees it through a unique_ptr.
template <typename T> std::function<CUnknown*()> Make() {
    return [] { return new T; };
}

TEST(ClassNames, EachConstructorSetsItsClassName) {
    // CApplication and CDemoApplication both expect "CKernel", because neither constructor
    // replaces the name their base sets.
    const ClassCase cases[] = {
        {"CUnknown", Make<CUnknown>()},
        {"CFileStream", Make<CFileStream>()},
        {"CImage", Make<CImage>()},
        {"CTGAImage", Make<CTGAImage>()},
        {"CNodeKey", Make<CNodeKey>()},
        {"CKeyFrame", Make<CKeyFrame>()},
        {"CRasterizer", Make<CRasterizer>()},
        {"CCamera", Make<CCamera>()},
        {"CFont", Make<CFont>()},
        {"CKernel", Make<CKernel>()},
        {"CMaterial", Make<CMaterial>()},
        {"CTexture", Make<CTexture>()},
        {"CFace", Make<CFace>()},
        {"CKeyNode", Make<CKeyNode>()},
        {"CMesh", Make<CMesh>()},
        {"CMeshFace", Make<CMeshFace>()},
        {"CMeshFrame", Make<CMeshFrame>()},
        {"FrameWnd", Make<FrameWnd>()},
        {"CKernel", Make<CApplication>()},
        {"CKernel", Make<CDemoApplication>()},
    };
    for (const ClassCase& c : cases) {
        // Each object is built and freed within its own iteration. EXPECT_STREQ compares the text,
        // not the pointer, so a name kept in any buffer passes as long as it matches.
        std::unique_ptr<CUnknown> object(c.make());
        EXPECT_STREQ(object->className, c.expected);
    }
}

} // namespace
