// CRasterizer: the OpenGL rendering device of the frame window: its rendering context, the fixed
// default render state, the viewport, the scene and overlay projections, the frame bracket and the
// display mode. It does not load the driver (gl/Driver.h) or draw anything itself.
#pragma once

#include "core/Unknown.h"
#include "platform/win32_subset.h"

#include <cstdint>

class CRasterizer : public CUnknown {
public:
    CRasterizer();
    ~CRasterizer() override;

    void Release() override; // deletes the rendering context, if any

    // Stores the device context (also on failure) and creates a current rendering context on it,
    // with extension detection, multisampled when samplesAsked is above 0 and the driver has such
    // a format; false when no context could be made. Called once per object.
    virtual bool Create(HDC deviceContext);
    // Clear colour dark grey, depth test, clockwise front faces culled at the back, smooth
    // shading, 2D texturing, fill, and the vertex, normal and texture-coordinate arrays enabled.
    virtual void SetDefaultState();
    virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    // Projection of window pixels: origin at the top-left corner, y downwards, z in [-1, 1]; leaves
    // the model-view matrix current and set to the identity.
    virtual void SetOrthographic(int32_t width, int32_t height);
    // The scene projection: 45 degrees across the shorter side, between nearPlane and farPlane,
    // moved by shiftX and shiftY; leaves the model-view matrix current and set to the identity.
    // Width and height must be positive.
    virtual void SetPerspective(int32_t width, int32_t height);
    // Multisampling on or off for what is drawn next; no call on a context without it (samples 0).
    virtual void SetMultisample(bool on);
    virtual void BeginScene(); // clears colour and depth, pushes the model-view matrix
    virtual void EndScene();   // pops it, finishes and swaps the buffers of deviceContext
    // Switches the screen to width by height at the desktop's colour depth (depth is replaced by
    // it); true when the system accepted the mode.
    virtual bool SetDisplayMode(int32_t width, int32_t height, uint16_t depth);
    // Returns the screen to the mode stored in the system settings; harmless when none was changed.
    virtual void RestoreDisplayMode();

    HDC   deviceContext; // the window's, not owned: the frame window releases it
    HGLRC renderContext; // owned
    // Distances of the scene projection's clipping planes from the eye: 1 and 5000 unless the
    // view is framed to the scene's size. 0 < nearPlane < farPlane.
    double nearPlane;
    double farPlane;
    // Samples per pixel: asked for by Create (0, the default, asks for none), and those of the
    // context it made (0 without multisampling, which a new context has on where it has samples).
    int32_t samplesAsked;
    int32_t samples;
    // Fractions of a pixel by which the scene projection moves the picture, right and up: 0, the
    // default, except while a picture is drawn in several shifted passes.
    double shiftX;
    double shiftY;
};
