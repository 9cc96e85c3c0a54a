// Saving a frame read back from OpenGL as a PNG image. It does not read pixels itself.
#pragma once

#include <cstdint>

// Writes width x height RGBA pixels, given bottom row first as glReadPixels returns them, to a
// PNG file with the top row first and no alpha; false when the file cannot be written.
bool WriteScreenshot(const char* fileName, int32_t width, int32_t height, const uint8_t* pixels);
