// Saving a frame read back from OpenGL as an image file: PNG, JPEG, BMP or TGA, picked by the file
// name's extension or given. It does not read pixels itself.
#pragma once

#include <cstdint>
#include <string>

enum ScreenshotFormat { ScreenshotPng, ScreenshotJpg, ScreenshotBmp, ScreenshotTga };

// The format that the extension of fileName names, in any letter case: .png, .jpg, .jpeg, .bmp
// or .tga. False for any other name.
bool ScreenshotFormatOf(const char* fileName, ScreenshotFormat* format);
bool ScreenshotFormatKnown(const char* fileName);

// Writes width x height RGBA pixels, given bottom row first as glReadPixels returns them, to an
// image file with the top row first and no alpha. The image goes to a temporary file beside
// fileName that is moved into place when complete (io/FileReplace.h), so a failed write leaves no
// partial file; a folder named fileName is never replaced. False when it cannot be written, with
// the reason (the system's, such as "No such file or directory" or "Is a directory") in problem
// when given.
bool WriteImage(const char* fileName, ScreenshotFormat format, int32_t width, int32_t height,
                const uint8_t* pixels, std::string* problem = nullptr);
// WriteImage in the format of the extension; an extension that names none is a failure.
bool WriteScreenshot(const char* fileName, int32_t width, int32_t height, const uint8_t* pixels,
                     std::string* problem = nullptr);
// Whether fileName can be written: no folder is in its place, and a temporary file can be made
// beside it, as WriteImage would (made and removed at once). False with the system's reason.
bool CanWriteImage(const char* fileName, std::string* problem);
