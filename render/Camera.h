// CCamera: the orbit camera: three angles, a sideways and vertical offset and a viewing distance,
// loaded as the model-view matrix once per frame. It reads no input and limits no value.
#pragma once

#include "core/Unknown.h"

class CCamera : public CUnknown {
public:
    CCamera(); // the Reset values

    virtual void Reset(); // no offsets, no rotation, distance 5
    // Replaces the current matrix (the model-view matrix after SetPerspective) with
    // T(-panX, -panY, -distance) * Rx * Ry * Rz: a point turns about z, then y, then x.
    virtual void Apply();

    float rotationX; // degrees about the x axis
    float rotationY; // degrees about the y axis
    float rotationZ; // degrees about the z axis
    float panX;      // scene units
    float panY;      // scene units
    float distance;  // scene units from the eye to the orbit centre; may reach 0 or go negative
};
