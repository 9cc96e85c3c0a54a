// Small model files that tests write themselves, and the box that a model covers in a picture.
#pragma once

#include "support/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

// A unit sphere as an OBJ of stacks x slices quads split into triangles, with smooth normals.
inline void WriteSphereObj(const std::string& path, int stacks = 24, int slices = 48) {
    std::ofstream out(path);
    const double  pi = 3.14159265358979323846;
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            double a = pi * i / stacks, b = 2.0 * pi * j / slices;
            double x = std::sin(a) * std::cos(b), y = std::cos(a), z = std::sin(a) * std::sin(b);
            out << "v " << x << " " << y << " " << z << "\nvn " << x << " " << y << " " << z
                << "\n";
        }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            int a = i * (slices + 1) + j + 1, b = a + slices + 1;
            out << "f " << a << "//" << a << " " << b << "//" << b << " " << b + 1 << "//" << b + 1
                << "\nf " << a << "//" << a << " " << b + 1 << "//" << b + 1 << " " << a + 1 << "//"
                << a + 1 << "\n";
        }
}

// The viewer's gradient behind model files at a row of a picture height pixels high.
inline Pixel GradientAt(int y, int height) {
    const double top[3] = {0.62, 0.67, 0.74}, bottom[3] = {0.16, 0.17, 0.20};
    double       t = 1.0 - (y + 0.5) / height;
    int          c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = static_cast<int>(std::lround(255.0 * (bottom[i] + t * (top[i] - bottom[i]))));
    return Pixel{c[0], c[1], c[2]};
}

// The box of the pixels that differ from the gradient by more than a few levels; empty (left >
// right) when there are none.
struct Extent {
    int  left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int  Width() const { return right - left + 1; }
    int  Height() const { return bottom - top + 1; }
    bool Empty() const { return right < left; }
};

inline Extent ModelExtent(const Picture& picture) {
    Extent extent;
    for (int y = 0; y < picture.height; ++y) {
        Pixel g = GradientAt(y, picture.height);
        for (int x = 0; x < picture.width; ++x) {
            Pixel p = picture.At(x, y);
            if (std::abs(p.red - g.red) > 8 || std::abs(p.green - g.green) > 8 ||
                std::abs(p.blue - g.blue) > 8) {
                extent.left = std::min(extent.left, x), extent.right = std::max(extent.right, x);
                extent.top = std::min(extent.top, y), extent.bottom = std::max(extent.bottom, y);
            }
        }
    }
    return extent;
}
