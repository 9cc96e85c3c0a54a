// MatrixMultiplyGL: the one math routine that calls OpenGL.
#include "gl/EntryPoints.h"
#include "math/Math.h"

void MatrixMultiplyGL(const Matrix34* m) {
    // OpenGL wants the full 4x4 matrix column by column; the fourth row is 0, 0, 0, 1.
    const float*  e = m->m;
    const GLfloat columns[16] = {e[0], e[4], e[8],  0.0f, e[1], e[5], e[9],  0.0f,
                                 e[2], e[6], e[10], 0.0f, e[3], e[7], e[11], 1.0f};
    glMultMatrixf(columns);
}
