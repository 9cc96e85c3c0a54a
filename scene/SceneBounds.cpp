// SceneBounds: one pass over each mesh's vertices with the turns kept in registers.
#include "scene/SceneBounds.h"

#include "math/Turn.h"
#include "scene/Mesh.h"
#include "scene/MeshFrame.h"

namespace {

// std::fmin and std::fmax as the C library computes them, inline: the other value where one is not
// a number, else the first where it is strictly smaller (larger), else the second.
inline double Smaller(double a, double b) {
    return b != b ? a : (a < b ? a : b);
}

inline double Larger(double a, double b) {
    return b != b ? a : (a > b ? a : b);
}

// A 3x3 matrix as nine scalars, so that the compiler keeps them in registers.
struct Turn {
    double m00, m01, m02, m10, m11, m12, m20, m21, m22;
    explicit Turn(const double m[3][3])
        : m00(m[0][0]), m01(m[0][1]), m02(m[0][2]), m10(m[1][0]), m11(m[1][1]), m12(m[1][2]),
          m20(m[2][0]), m21(m[2][1]), m22(m[2][2]) {}
    // The matrix times (x, y, z).
    void Of(double x, double y, double z, double* ox, double* oy, double* oz) const {
        *ox = m00 * x + m01 * y + m02 * z;
        *oy = m10 * x + m11 * y + m12 * z;
        *oz = m20 * x + m21 * y + m22 * z;
    }
};

// The points of count vertices taken through first (when withFirst), centre and second (when
// withSecond), added to the box lo..hi (which they start when *any is false). One pass in
// registers, without a test per point of whether the box has started.
template <bool withFirst, bool withSecond>
void GrowBounds(const MeshVertex* vertices, int32_t count, const double first[3][3],
                const double centre[3], const double second[3][3], bool* any, double lo[3],
                double hi[3]) {
    const Turn   a(first), b(second);
    const double cx = centre[0], cy = centre[1], cz = centre[2];
    auto         point = [&](const MeshVertex& vertex, double* x, double* y, double* z) {
        if (withFirst)
            a.Of(vertex.x, vertex.y, vertex.z, x, y, z);
        else
            *x = vertex.x, *y = vertex.y, *z = vertex.z;
        if (withSecond)
            b.Of(*x - cx, *y - cy, *z - cz, x, y, z);
    };
    int32_t v = 0;
    double  lx, ly, lz, hx, hy, hz;
    if (*any) {
        lx = lo[0], ly = lo[1], lz = lo[2], hx = hi[0], hy = hi[1], hz = hi[2];
    } else if (count > 0) {
        point(vertices[0], &lx, &ly, &lz);
        hx = lx, hy = ly, hz = lz;
        *any = true;
        v = 1;
    } else {
        return;
    }
    for (; v < count; ++v) {
        double x, y, z;
        point(vertices[v], &x, &y, &z);
        lx = Smaller(lx, x), ly = Smaller(ly, y), lz = Smaller(lz, z);
        hx = Larger(hx, x), hy = Larger(hy, y), hz = Larger(hz, z);
    }
    lo[0] = lx, lo[1] = ly, lo[2] = lz, hi[0] = hx, hi[1] = hy, hi[2] = hz;
}

} // namespace

bool SceneBounds(const CMeshFrame& scene, const double (*first)[3], const double* centre,
                 const double (*second)[3], double lo[3], double hi[3]) {
    double identity[3][3];
    TurnIdentity(identity);
    const double origin[3] = {0.0, 0.0, 0.0};
    const bool   turned = first != nullptr, moved = second || centre;
    first = first ? first : identity;
    second = second ? second : identity;
    centre = centre ? centre : origin;
    bool any = false;
    for (int32_t i = 0; i < scene.meshCount; ++i) {
        const CMesh&      mesh = scene.meshes[i];
        const MeshVertex* v = mesh.vertices;
        int32_t           n = mesh.vertexCount;
        if (turned && moved)
            GrowBounds<true, true>(v, n, first, centre, second, &any, lo, hi);
        else if (turned)
            GrowBounds<true, false>(v, n, first, centre, second, &any, lo, hi);
        else if (moved)
            GrowBounds<false, true>(v, n, first, centre, second, &any, lo, hi);
        else
            GrowBounds<false, false>(v, n, first, centre, second, &any, lo, hi);
    }
    return any;
}
