// FrameBox: the camera's distance from the box's projected size and the view's shape.
#include "render/Framing.h"

#include "render/Camera.h"
#include "render/Rasterizer.h"

#include <algorithm>
#include <cmath>

namespace {

const double pi = 3.14159265358979;
const double filled = 2.0 / 3.0; // of the view that the box's larger side covers

} // namespace

void FrameBox(const double lo[3], const double hi[3], int32_t width, int32_t height,
              CCamera* camera, CRasterizer* rasterizer) {
    const double tanHalfAngle = std::tan(22.5 * pi / 180.0);
    const double aspect =
        double(std::max(width, height)) / double(std::max(1, std::min(width, height)));
    double half[3];
    for (int k = 0; k < 3; ++k)
        half[k] = 0.5 * (hi[k] - lo[k]);
    double radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    // 45 degrees span the shorter side; the longer one is aspect times wider.
    double halfX = tanHalfAngle * (width >= height ? aspect : 1.0);
    double halfY = tanHalfAngle * (width >= height ? 1.0 : aspect);
    double front = std::fmax(half[0] / (filled * halfX), half[1] / (filled * halfY));
    front = std::fmax(front, 1e-3 * radius); // a box seen end on keeps the planes apart
    if (!(front > 0.0))
        front = 2.0;    // a single point
    double reach = 0.0; // the farthest corner from the orbit centre
    for (double x : {lo[0], hi[0]})
        for (double y : {lo[1], hi[1]})
            for (double z : {lo[2], hi[2]})
                reach = std::fmax(reach, std::sqrt(x * x + y * y + z * z));
    camera->panX = static_cast<float>(0.5 * (lo[0] + hi[0]));
    camera->panY = static_cast<float>(0.5 * (lo[1] + hi[1]));
    camera->distance = static_cast<float>(hi[2] + front);
    rasterizer->nearPlane = 0.5 * front;
    rasterizer->farPlane = 2.0 * (double(camera->distance) + reach);
}
