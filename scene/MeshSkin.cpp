// MeshSkin: the palette, and the blend of four joints per vertex, four lanes at a time where the
// processor has them (SSE2, with fused multiply-adds when the processor offers them and the
// compiler can target them at run time) and one float at a time elsewhere.
#include "scene/MeshSkin.h"

#include "math/Math.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VORN_SKIN_SSE 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VORN_SKIN_FMA 1
#define VORN_FMA_TARGET __attribute__((target("avx,fma")))
#endif
#endif

namespace {

#if VORN_SKIN_SSE

// Column c of the joint's palette matrix times the broadcast component, summed over c < 3 (a
// direction), and the translation column added for a point.
inline __m128 Turned(const SkinColumns& m, __m128 x, __m128 y, __m128 z) {
    __m128 r = _mm_mul_ps(_mm_load_ps(m.c[0]), x);
    r = _mm_add_ps(r, _mm_mul_ps(_mm_load_ps(m.c[1]), y));
    return _mm_add_ps(r, _mm_mul_ps(_mm_load_ps(m.c[2]), z));
}

// A vertex is written in part (its position, perhaps its normal), so its cache line is read
// first: asking for the line a few vertices ahead keeps those reads in flight while the blends run,
// which makes the four-joint blend as fast as the memory moves its data. The address is reckoned
// as a number, since near the end it lies past the array (a prefetch never faults).
const uintptr_t prefetchAhead = 8 * sizeof(MeshVertex);

inline void PrefetchAhead(const MeshVertex* vertex) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(vertex) + prefetchAhead),
                 _MM_HINT_T0);
}

inline void StorePoint(__m128 p, float* xyz) {
    _mm_storel_pi(reinterpret_cast<__m64*>(xyz), p);
    _mm_store_ss(xyz + 2, _mm_movehl_ps(p, p));
}

// The normal's length made 1, unless it is 0.
inline __m128 Unit(__m128 normal) {
    __m128 squares = _mm_mul_ps(normal, normal);
    __m128 sum = _mm_add_ss(squares, _mm_shuffle_ps(squares, squares, 1));
    sum = _mm_add_ss(sum, _mm_movehl_ps(squares, squares));
    float length = std::sqrt(_mm_cvtss_f32(sum));
    return length > 0.0f ? _mm_div_ps(normal, _mm_set1_ps(length)) : normal;
}

// One joint's matrix applied to the point (x, y, z), weighted, added to sum; with a direction
// (nx, ny, nz), its turn of it likewise added to normalSum.
template <bool withNormals>
inline void AddJoint(const SkinColumns& m, __m128 w, __m128 px, __m128 py, __m128 pz, __m128 nx,
                     __m128 ny, __m128 nz, __m128* sum, __m128* normalSum) {
    __m128 moved = _mm_add_ps(Turned(m, px, py, pz), _mm_load_ps(m.c[3]));
    *sum = _mm_add_ps(*sum, _mm_mul_ps(moved, w));
    if (withNormals)
        *normalSum = _mm_add_ps(*normalSum, _mm_mul_ps(Turned(m, nx, ny, nz), w));
}

// The sum of the joints' matrices, each weighted, applied to the point p; with a direction n,
// also to it, made unit length again. The four joints are written out so that the compiler keeps
// every broadcast in a register.
template <bool withNormals>
inline void Blend(const SkinColumns* palette, const SkinInfluence& f, const Vector3& p,
                  const Vector3* n, MeshVertex* v) {
    __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
    __m128 nx = px, ny = py, nz = pz;
    if (withNormals)
        nx = _mm_set1_ps(n->x), ny = _mm_set1_ps(n->y), nz = _mm_set1_ps(n->z);
    __m128 weights = _mm_loadu_ps(f.weights), point = _mm_setzero_ps(), normal = point;
    AddJoint<withNormals>(palette[f.joints[0]], _mm_shuffle_ps(weights, weights, 0x00), px, py, pz,
                          nx, ny, nz, &point, &normal);
    AddJoint<withNormals>(palette[f.joints[1]], _mm_shuffle_ps(weights, weights, 0x55), px, py, pz,
                          nx, ny, nz, &point, &normal);
    AddJoint<withNormals>(palette[f.joints[2]], _mm_shuffle_ps(weights, weights, 0xAA), px, py, pz,
                          nx, ny, nz, &point, &normal);
    AddJoint<withNormals>(palette[f.joints[3]], _mm_shuffle_ps(weights, weights, 0xFF), px, py, pz,
                          nx, ny, nz, &point, &normal);
    StorePoint(point, &v->x);
    if (withNormals)
        StorePoint(Unit(normal), &v->nx);
}

#if VORN_SKIN_FMA

// Joint k's palette columns, weighted, added to the blended columns c0 to c3.
#define VORN_ADD_JOINT(k)                                                                          \
    {                                                                                              \
        const SkinColumns& m = palette[f.joints[k]];                                               \
        __m128             w = _mm_broadcast_ss(&f.weights[k]);                                    \
        c0 = _mm_fmadd_ps(_mm_load_ps(m.c[0]), w, c0);                                             \
        c1 = _mm_fmadd_ps(_mm_load_ps(m.c[1]), w, c1);                                             \
        c2 = _mm_fmadd_ps(_mm_load_ps(m.c[2]), w, c2);                                             \
        c3 = _mm_fmadd_ps(_mm_load_ps(m.c[3]), w, c3);                                             \
    }

template <bool withNormals>
VORN_FMA_TARGET void BlendAllFused(const SkinColumns* palette, const SkinInfluence* influences,
                                   const Vector3* from, const Vector3* fromNormals,
                                   MeshVertex* vertices, int32_t count) {
    // The four joints' palette matrices are blended by their weights first, column by column:
    // one matrix then moves the point and turns the normal, in fewer operations than moving each
    // by every joint.
    for (int32_t i = 0; i < count; ++i) {
        PrefetchAhead(&vertices[i]);
        const SkinInfluence& f = influences[i];
        __m128               c0 = _mm_setzero_ps(), c1 = c0, c2 = c0, c3 = c0;
        VORN_ADD_JOINT(0)
        VORN_ADD_JOINT(1)
        VORN_ADD_JOINT(2)
        VORN_ADD_JOINT(3)
        const Vector3& p = from[i];
        __m128         point = _mm_fmadd_ps(c0, _mm_broadcast_ss(&p.x), c3);
        point = _mm_fmadd_ps(c1, _mm_broadcast_ss(&p.y), point);
        point = _mm_fmadd_ps(c2, _mm_broadcast_ss(&p.z), point);
        StorePoint(point, &vertices[i].x);
        if (withNormals) {
            const Vector3& n = fromNormals[i];
            __m128         normal = _mm_mul_ps(c0, _mm_broadcast_ss(&n.x));
            normal = _mm_fmadd_ps(c1, _mm_broadcast_ss(&n.y), normal);
            normal = _mm_fmadd_ps(c2, _mm_broadcast_ss(&n.z), normal);
            StorePoint(Unit(normal), &vertices[i].nx);
        }
    }
}

#undef VORN_ADD_JOINT

const bool fusedMultiplyAdd = __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");

#endif

#else

template <bool withNormals>
inline void Blend(const SkinColumns* palette, const SkinInfluence& f, const Vector3& p,
                  const Vector3* n, MeshVertex* v) {
    float point[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const SkinColumns& m = palette[f.joints[k]];
        float              w = f.weights[k];
        for (int r = 0; r < 3; ++r) {
            point[r] += w * (m.c[0][r] * p.x + m.c[1][r] * p.y + m.c[2][r] * p.z + m.c[3][r]);
            if (withNormals)
                normal[r] += w * (m.c[0][r] * n->x + m.c[1][r] * n->y + m.c[2][r] * n->z);
        }
    }
    v->x = point[0], v->y = point[1], v->z = point[2];
    if (withNormals) {
        float length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        float scale = length > 0.0f ? 1.0f / length : 1.0f;
        v->nx = normal[0] * scale, v->ny = normal[1] * scale, v->nz = normal[2] * scale;
    }
}

#endif

// Every vertex blended; the arrays are locals so that the stores into the vertices cannot make the
// compiler reload them.
template <bool withNormals>
void BlendAll(const SkinColumns* palette, const SkinInfluence* influences, const Vector3* from,
              const Vector3* fromNormals, MeshVertex* vertices, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
#if VORN_SKIN_SSE
        PrefetchAhead(&vertices[i]);
#endif
        Blend<withNormals>(palette, influences[i], from[i], withNormals ? &fromNormals[i] : nullptr,
                           &vertices[i]);
    }
}

} // namespace

MeshSkin::~MeshSkin() {
    delete[] jointNodes;
    delete[] bindMatrices;
    delete[] palette;
    delete[] positions;
    delete[] normals;
    delete[] influences;
}

void MeshSkin::Pose(const Matrix34* nodeMatrices) {
    for (int32_t j = 0; j < jointCount; ++j) {
        Matrix34 m;
        MatrixMultiply(&nodeMatrices[jointNodes[j]], &bindMatrices[j], &m);
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 3; ++r)
                palette[j].c[c][r] = m.m[4 * r + c];
            palette[j].c[c][3] = 0.0f;
        }
    }
}

void MeshSkin::Deform(const Vector3* from, const Vector3* fromNormals, MeshVertex* vertices,
                      int32_t count) const {
#if VORN_SKIN_FMA
    if (fusedMultiplyAdd) {
        if (fromNormals)
            BlendAllFused<true>(palette, influences, from, fromNormals, vertices, count);
        else
            BlendAllFused<false>(palette, influences, from, nullptr, vertices, count);
        return;
    }
#endif
    if (fromNormals)
        BlendAll<true>(palette, influences, from, fromNormals, vertices, count);
    else
        BlendAll<false>(palette, influences, from, nullptr, vertices, count);
}
