// The headlight: light 0 set in eye space, enabled around the scene's drawing.
#include "render/Lighting.h"

#include "gl/EntryPoints.h"

namespace {

// Towards the light, in eye space: mostly along the view, a little from above and the left, so
// that faces square to the view are not all equally bright. w = 0 makes it directional.
const GLfloat lightDirection[4] = {-0.25f, 0.35f, 1.0f, 0.0f};
const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// Lights the faces turned from the light a little, through each material's ambient colour.
const GLfloat sceneAmbient[4] = {0.25f, 0.25f, 0.25f, 1.0f};

} // namespace

void BeginLighting(bool twoSided) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, lightDirection);
    glPopMatrix();
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided ? 1 : 0);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
}

void EndLighting() {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
}
