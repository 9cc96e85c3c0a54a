// CCamera: the orbit transform through the entry-point table.
#include "render/Camera.h"

#include "gl/EntryPoints.h"

CCamera::CCamera()
    : rotationX(0.0f), rotationY(0.0f), rotationZ(0.0f), panX(0.0f), panY(0.0f), distance(5.0f) {
    className = "CCamera";
    Reset();
}

void CCamera::Reset() {
    panX = 0.0f;
    panY = 0.0f;
    distance = 5.0f;
    rotationX = 0.0f;
    rotationY = 0.0f;
    rotationZ = 0.0f;
}

void CCamera::Apply() {
    glLoadIdentity();
    glTranslatef(-panX, -panY, -distance);
    glRotatef(rotationX, 1.0f, 0.0f, 0.0f);
    glRotatef(rotationY, 0.0f, 1.0f, 0.0f);
    glRotatef(rotationZ, 0.0f, 0.0f, 1.0f);
}
