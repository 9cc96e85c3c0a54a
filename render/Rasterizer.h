// CRasterizer: the OpenGL rendering device of the frame window: its rendering context, the fixed
// default render state, the viewport, the scene and overlay projections, the frame bracket (the
// scene drawn into a multisampled framebuffer when asked, then resolved into the back buffer) and
// the display mode. It does not load the driver (gl/Driver.h) or draw anything itself.
#pragma once

#include "core/Unknown.h"
#include "platform/win32_subset.h"

#include <cstdint>

class CRasterizer : public CUnknown {
public:
    CRasterizer();
    ~CRasterizer() override;

    // Deletes the multisampled framebuffer while the context is current, then the context, if any.
    void Release() override;

    // Stores the device context (also on failure) and creates a current rendering context on it,
    // with extension detection; false when no context could be made. Called once per object.
    virtual bool Create(HDC deviceContext);
    // Clear colour dark grey, depth test, clockwise front faces culled at the back, smooth
    // shading, 2D texturing, fill, and the vertex, normal and texture-coordinate arrays enabled.
    virtual void SetDefaultState();
    // The viewport; the multisampled framebuffer follows its size at the next scene drawn into it.
    virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    // Projection of window pixels: origin at the top-left corner, y downwards, z in [-1, 1]; leaves
    // the model-view matrix current and set to the identity.
    virtual void SetOrthographic(int32_t width, int32_t height);
    // The scene projection: 45 degrees across the shorter side, between nearPlane and farPlane;
    // leaves the model-view matrix current and set to the identity.
    // Width and height must be positive.
    virtual void SetPerspective(int32_t width, int32_t height);
    // Binds the multisampled framebuffer when the scene is drawn into it (sceneSamples), or the
    // back buffer again if the last scene's was left bound; clears colour and depth, pushes the
    // model-view matrix.
    virtual void BeginScene();
    // Copies the scene of the multisampled framebuffer into the back buffer, each pixel the mean
    // of its samples, binds the back buffer again and clears its depth (the scene's depth stays
    // behind); nothing when the scene went into the back buffer or was resolved already. What is
    // drawn afterwards (the overlay) is not smoothed, and a read-back reads the resolved frame.
    virtual void ResolveScene();
    virtual void EndScene(); // ResolveScene, then pops the matrix, finishes and swaps deviceContext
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
    // Samples per pixel that BeginScene draws the scene with. Above 1 the scene goes into a
    // multisampled framebuffer of the viewport's size (colour and 24-bit depth, as many samples
    // as asked or as the driver allows), made at the first such scene and anew when that size
    // changes; 0 (the default) or 1 draws into the back buffer. A driver without framebuffer
    // objects or multisampling, or a framebuffer that is not complete, leaves the scene in the
    // back buffer, without a message.
    int32_t sceneSamples;
    bool    sceneMultisampled; // the scene of the frame begun last went into that framebuffer

private:
    bool TargetReady(); // the multisampled framebuffer made for the viewport, when it can be
    bool MakeTarget();
    void ReleaseTarget();

    int32_t  viewportWidth, viewportHeight;
    int32_t  mostSamples; // the driver's most per renderbuffer; 0 without; -1: not yet asked
    uint32_t framebuffer, colourBuffer, depthBuffer;   // names; 0 when there is none
    int32_t  targetWidth, targetHeight, targetSamples; // what they were last made for
    bool     resolvePending; // the multisampled framebuffer is bound and holds the scene
};
