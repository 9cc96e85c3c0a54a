// The headlight on the fake driver: its position is given under an identity model-view (so it
// stays fixed to the eye) and restored after; lighting is turned on last and off again.
#include "render/Lighting.h"

#include "RenderFixture.h"

namespace {

using Texts = std::vector<std::string>;

class LightingTest : public RenderFixture {};

TEST_F(LightingTest, TheLightIsPlacedInEyeSpaceThenLightingTurnsOn) {
    MakeContext();
    for (bool twoSided : {false, true}) {
        fakegl::ClearCalls();
        BeginLighting(twoSided);
        EXPECT_EQ(
            fakegl::Texts(),
            (Texts{"glMatrixMode(GL_MODELVIEW)", "glPushMatrix()", "glLoadIdentity()",
                   "glLightfv(GL_LIGHT0, GL_POSITION, ptr)", "glPopMatrix()",
                   "glLightfv(GL_LIGHT0, GL_AMBIENT, ptr)", "glLightfv(GL_LIGHT0, GL_DIFFUSE, ptr)",
                   "glLightfv(GL_LIGHT0, GL_SPECULAR, ptr)",
                   "glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ptr)",
                   std::string("glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, ") +
                       (twoSided ? "1)" : "0)"),
                   "glDisable(GL_COLOR_MATERIAL)", "glEnable(GL_NORMALIZE)", "glEnable(GL_LIGHT0)",
                   "glEnable(GL_LIGHTING)"}));
    }
    // The recorder keeps the pointers: a white, directional light from in front of the eye.
    const fakegl::Call& position = fakegl::Calls()[3];
    const float*        towards = static_cast<const float*>(position.args[2].pointer);
    EXPECT_GT(towards[2], 0.0f);
    EXPECT_EQ(towards[3], 0.0f);
    const float* diffuse = static_cast<const float*>(fakegl::Calls()[6].args[2].pointer);
    EXPECT_EQ(std::vector<float>(diffuse, diffuse + 4), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(LightingTest, EndLightingLeavesTheDefaultStateUnlit) {
    MakeContext();
    EndLighting();
    EXPECT_EQ(fakegl::Texts(),
              (Texts{"glDisable(GL_LIGHTING)", "glDisable(GL_LIGHT0)", "glDisable(GL_NORMALIZE)",
                     "glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0)"}));
}

} // namespace
