// Rendering-context set-up: the double-buffered RGBA pixel format with a 32-bit depth request,
// its classification, the context made current and extension detection run on it; and the
// context's deletion. All calls go through the entry-point table. It shows no message.
#pragma once

#include "gl/EntryPoints.h"

#include <cstdint>

// Set from a described format, never cleared: the driver's own format or a generic accelerated
// one sets hardwareAccelerated; a generic accelerated one also sets genericAccelerated.
extern int32_t hardwareAccelerated;
extern int32_t genericAccelerated;

// Sets the pixel format of the DC's window, creates a context, makes it current and detects the
// extensions; the context, or null (nothing to release) when a step fails or no driver is loaded.
HGLRC CreateGLContext(HDC deviceContext);
// Makes no context current and deletes the given one; does nothing without a loaded driver.
void DeleteGLContext(HGLRC renderContext);
