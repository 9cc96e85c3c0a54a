// The viewer's background and scene placement through the entry-point table.
#include "render/SceneView.h"

#include "gl/EntryPoints.h"
#include "render/Lighting.h"

void SetClearColour(const float rgb[3]) {
    glClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
}

void DrawGradient(const float top[3], const float bottom[3]) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    glColor3f(bottom[0], bottom[1], bottom[2]);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glColor3f(top[0], top[1], top[2]);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void BeginSceneView(const SceneView& view) {
    if (view.centre[0] != 0.0 || view.centre[1] != 0.0 || view.centre[2] != 0.0)
        glTranslatef(static_cast<float>(-view.centre[0]), static_cast<float>(-view.centre[1]),
                     static_cast<float>(-view.centre[2]));
    if (view.upZ)
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    if (view.twoSided)
        glDisable(GL_CULL_FACE);
    if (view.lit)
        BeginLighting(view.twoSided);
}

void EndSceneView(const SceneView& view) {
    if (view.lit)
        EndLighting();
    if (view.twoSided)
        glEnable(GL_CULL_FACE);
}
