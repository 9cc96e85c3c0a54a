// Saving a frame read back from OpenGL as an image file (PNG, JPEG, BMP or TGA). It does not read
// pixels itself.
#pragma once

#include <cstdint>
#include <string>

enum ImageFormat { ImageFormatPng, ImageFormatJpg, ImageFormatBmp, ImageFormatTga };

// Writes width x height RGBA pixels, given bottom row first as glReadPixels returns them, to an
// image file with the top row first and no alpha, through a temporary file beside it that is
// renamed into place. False when it cannot be written, with the reason in problem when given.
bool WriteImage(const char* fileName, ImageFormat format, int32_t width, int32_t height,
                const uint8_t* pixels, std::string* problem = nullptr);
// WriteImage as a PNG.
bool WriteScreenshot(const char* fileName, int32_t width, int32_t height, const uint8_t* pixels);
// Whether fileName can be written: creates the temporary file that WriteImage would use, then
// removes it. False with the system's reason.
bool CanWriteImage(const char* fileName, std::string* problem);
