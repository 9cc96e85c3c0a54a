// MatrixMultiplyGL against the recording fake driver: the 16 floats handed to glMultMatrixf.
#include "math/Math.h"

#include "gl/fake/FakeGL.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<GLfloat>    matrixSeen;
vorn::PFN_glMultMatrixf recordMultMatrixf;

void APIENTRY CopyMultMatrixf(const GLfloat* m) {
    matrixSeen.assign(m, m + 16);
    recordMultMatrixf(m);
}

TEST(MatrixGLTest, PassesTheAffineMatrixColumnByColumn) {
    fakegl::ForgetBinding();
    fakegl::Install();
    recordMultMatrixf = vorn::glMultMatrixf;
    vorn::glMultMatrixf = &CopyMultMatrixf;

    Matrix34 m;
    for (int i = 0; i < 12; ++i)
        m.m[i] = static_cast<float>(i + 1); // element (r, c) is 4r + c + 1
    MatrixMultiplyGL(&m);
    EXPECT_EQ(fakegl::Texts(), std::vector<std::string>{"glMultMatrixf(ptr)"});
    const std::vector<GLfloat> columns = {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 1};
    EXPECT_EQ(matrixSeen, columns);
}

} // namespace
