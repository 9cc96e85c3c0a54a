// Rendering-context set-up: the double-buffered RGBA pixel format with a 32-bit depth request (or,
// when asked for, a multisampled one through WGL_ARB_pixel_format), its classification, the
// context made current and extension detection run on it; and the context's deletion. All GL and
// WGL calls go through the entry-point table. It shows no message.
#pragma once

#include "gl/EntryPoints.h"

#include <cstdint>

// Set from a described format, never cleared: the driver's own format or a generic accelerated
// one sets hardwareAccelerated; a generic accelerated one also sets genericAccelerated.
extern int32_t hardwareAccelerated;
extern int32_t genericAccelerated;

// Sets the pixel format of the DC's window, creates a context, makes it current and detects the
// extensions; the context, or null (nothing to release) when a step fails or no driver is loaded.
// With samples above 0 it first looks for a format with at least that many samples per pixel
// (WGL_ARB_pixel_format and WGL_ARB_multisample, fetched on a context of a hidden window of its
// own, made and destroyed here), unless FindMultisampledFormat has just looked, and takes the
// plain format when the driver has none.
// samplesObtained, when given, receives the samples per pixel of the context made: 0 without
// multisampling, and 0 without asking the driver when none were asked for.
HGLRC CreateGLContext(HDC deviceContext, int32_t samples = 0, int32_t* samplesObtained = nullptr);
// Looks for the format with at least samples samples per pixel as CreateGLContext does, for the
// next CreateGLContext asking for as many to take instead of looking itself; the format, or 0
// when the driver has none or is not loaded. Done before the program's window shows, the search's
// windows and contexts do not hold up that window's own set-up.
int FindMultisampledFormat(int32_t samples);
// Makes no context current and deletes the given one; does nothing without a loaded driver.
void DeleteGLContext(HGLRC renderContext);
