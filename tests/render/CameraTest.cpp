// CCamera on the fake driver: defaults, Reset and the order of Apply's calls.
#include "render/Camera.h"

#include "RenderFixture.h"

namespace {

using Texts = std::vector<std::string>;

class CameraTest : public RenderFixture {};

// Reset has to give back exactly what a fresh camera starts with: no turn, no pan and a distance
// of 5.
TEST_F(CameraTest, StartsAtTheResetValues) {
    CCamera camera;
    camera.rotationX = 30.0f;
    camera.panY = 2.0f;
    camera.distance = -4.0f;
    camera.Reset();
    CCamera fresh;
    for (const CCamera* c : {&camera, &fresh}) {
        EXPECT_EQ(c->rotationX, 0.0f);
        EXPECT_EQ(c->rotationY, 0.0f);
        EXPECT_EQ(c->rotationZ, 0.0f);
        EXPECT_EQ(c->panX, 0.0f);
        EXPECT_EQ(c->panY, 0.0f);
        EXPECT_EQ(c->distance, 5.0f);
    }
}

TEST_F(CameraTest, ApplyTranslatesThenTurnsAboutXYZ) {
    MakeContext();
    CCamera camera;
    camera.Apply();
    // Apply loads the identity, moves by the negated pans and distance, then turns about X, Y and
    // Z in that order; with zero pans the negation prints as -0.
    EXPECT_EQ(fakegl::Texts(),
              (Texts{"glLoadIdentity()", "glTranslatef(-0, -0, -5)", "glRotatef(0, 1, 0, 0)",
                     "glRotatef(0, 0, 1, 0)", "glRotatef(0, 0, 0, 1)"}));
    fakegl::ClearCalls();
    camera.rotationX = 90.0f;
    camera.rotationY = 400.0f; // angles are not wrapped
    camera.rotationZ = -15.0f;
    camera.panX = 1.5f;
    camera.panY = -2.0f;
    camera.distance = -3.0f; // nor is the distance limited
    camera.Apply();
    // Each translation value is negated: panX 1.5 gives -1.5, panY -2 gives 2, distance -3 gives
    // 3.
    EXPECT_EQ(fakegl::Texts(),
              (Texts{"glLoadIdentity()", "glTranslatef(-1.5, 2, 3)", "glRotatef(90, 1, 0, 0)",
                     "glRotatef(400, 0, 1, 0)", "glRotatef(-15, 0, 0, 1)"}));
}

} // namespace
