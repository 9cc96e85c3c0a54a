// The double-precision 3x3 turns.
#include "math/Turn.h"

#include <cmath>

namespace {

const double pi = 3.14159265358979323846;

} // namespace

void TurnIdentity(double m[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

void TurnAboutAxis(double degrees, int axis, double m[3][3]) {
    double c = std::cos(degrees * pi / 180.0), s = std::sin(degrees * pi / 180.0);
    int    a = (axis + 1) % 3, b = (axis + 2) % 3;
    TurnIdentity(m);
    m[a][a] = c, m[a][b] = -s, m[b][a] = s, m[b][b] = c;
}

void TurnProduct(const double a[3][3], const double b[3][3], double out[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}
