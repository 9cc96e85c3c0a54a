// Saving a frame read back from OpenGL as an image file: PNG, JPEG, BMP or TGA by the file name's
// extension. It does not read pixels itself.
#pragma once

#include <cstdint>
#include <string>

// Whether the extension of fileName, in any letter case, names a format that WriteScreenshot
// writes: .png, .jpg, .jpeg, .bmp or .tga.
bool ScreenshotFormatKnown(const char* fileName);

// Writes width x height RGBA pixels, given bottom row first as glReadPixels returns them, with the
// top row first and no alpha, in the format of the file name's extension. The image goes to a
// temporary file beside fileName that is renamed into place when complete, so a failed write
// leaves no partial file. False when the file cannot be written; reason (when given) then receives
// why, such as "No such file or directory" or "the extension names no image format".
bool WriteScreenshot(const char* fileName, int32_t width, int32_t height, const uint8_t* pixels,
                     std::string* reason = nullptr);
