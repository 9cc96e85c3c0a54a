// WriteImage: row flip, the format by extension and its encoding with stb_image_write, and the
// temporary file renamed into place.
#include "app/Screenshot.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

const int kJpegQuality = 92;

const struct {
    const char*      extension;
    ScreenshotFormat format;
} kExtensions[] = {{"png", ScreenshotPng},
                   {"jpg", ScreenshotJpg},
                   {"jpeg", ScreenshotJpg},
                   {"bmp", ScreenshotBmp},
                   {"tga", ScreenshotTga}};

// The stream that the encoder writes into, with the first error number it met.
struct Sink {
    std::FILE* file;
    int        error;
};

void WriteToSink(void* context, void* data, int size) {
    Sink* sink = static_cast<Sink*>(context);
    if (sink->error == 0 &&
        std::fwrite(data, 1, static_cast<size_t>(size), sink->file) != static_cast<size_t>(size))
        sink->error = errno ? errno : EIO;
}

bool Encode(ScreenshotFormat format, Sink* sink, int width, int height, const uint8_t* rows) {
    switch (format) {
    case ScreenshotPng:
        // The least effort the encoder offers, one filter for every row: at its defaults it was a
        // fifth of a one-frame run's time, for a file of about the same size and the same pixels.
        stbi_write_png_compression_level = 5;
        stbi_write_force_png_filter = 1;
        return stbi_write_png_to_func(WriteToSink, sink, width, height, 3, rows, width * 3);
    case ScreenshotJpg:
        return stbi_write_jpg_to_func(WriteToSink, sink, width, height, 3, rows, kJpegQuality);
    case ScreenshotBmp:
        return stbi_write_bmp_to_func(WriteToSink, sink, width, height, 3, rows);
    case ScreenshotTga:
        return stbi_write_tga_to_func(WriteToSink, sink, width, height, 3, rows);
    default:
        return false;
    }
}

// Top row first, three bytes a pixel.
std::vector<uint8_t> TopDownRgb(int32_t width, int32_t height, const uint8_t* pixels) {
    size_t               rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<size_t>(height - 1 - y) * width * 4;
        uint8_t*       target = rows.data() + static_cast<size_t>(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            target[3 * x + 0] = source[4 * x + 0];
            target[3 * x + 1] = source[4 * x + 1];
            target[3 * x + 2] = source[4 * x + 2];
        }
    }
    return rows;
}

// A name beside the target that no other writer picks: the target's, the clock and a counter.
std::string TemporaryName(const char* fileName) {
    static unsigned serial = 0;
    auto            ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::string(fileName) + "." + std::to_string(static_cast<unsigned long long>(ticks)) +
           "-" + std::to_string(++serial) + ".part";
}

// Renames the finished file over the target; where rename does not replace (Windows), the target
// is removed first.
bool MoveIntoPlace(const std::string& temporary, const char* fileName) {
    if (std::rename(temporary.c_str(), fileName) == 0)
        return true;
    int error = errno;
    if (std::remove(fileName) == 0 && std::rename(temporary.c_str(), fileName) == 0)
        return true;
    errno = error;
    return false;
}

bool Fail(std::string* reason, const char* text) {
    if (reason)
        *reason = text;
    return false;
}

} // namespace

bool ScreenshotFormatOf(const char* fileName, ScreenshotFormat* format) {
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    if (!dot || std::strpbrk(dot, "/\\"))
        return false;
    std::string extension;
    for (const char* c = dot + 1; *c; ++c)
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    for (const auto& entry : kExtensions)
        if (extension == entry.extension)
            return (*format = entry.format), true;
    return false;
}

bool ScreenshotFormatKnown(const char* fileName) {
    ScreenshotFormat format;
    return ScreenshotFormatOf(fileName, &format);
}

bool CanWriteImage(const char* fileName, std::string* problem) {
    if (!fileName || !*fileName)
        return Fail(problem, "no file name");
    std::string temporary = TemporaryName(fileName);
    std::FILE*  file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return Fail(problem, std::strerror(errno));
    std::fclose(file);
    std::remove(temporary.c_str());
    return true;
}

bool WriteScreenshot(const char* fileName, int32_t width, int32_t height, const uint8_t* pixels,
                     std::string* problem) {
    ScreenshotFormat format;
    if (!ScreenshotFormatOf(fileName, &format))
        return Fail(problem, "the extension names no image format (.png, .jpg, .bmp or .tga)");
    return WriteImage(fileName, format, width, height, pixels, problem);
}

bool WriteImage(const char* fileName, ScreenshotFormat format, int32_t width, int32_t height,
                const uint8_t* pixels, std::string* reason) {
    if (!fileName || !pixels || width <= 0 || height <= 0)
        return Fail(reason, "there is no image to write");
    std::vector<uint8_t> rows = TopDownRgb(width, height, pixels);
    std::string          temporary = TemporaryName(fileName);
    Sink                 sink{std::fopen(temporary.c_str(), "wb"), 0};
    if (!sink.file)
        return Fail(reason, std::strerror(errno));
    bool encoded = Encode(format, &sink, width, height, rows.data());
    if (std::fclose(sink.file) != 0 && sink.error == 0)
        sink.error = errno ? errno : EIO;
    if (!encoded || sink.error != 0) {
        std::remove(temporary.c_str());
        return Fail(reason,
                    sink.error ? std::strerror(sink.error) : "the image could not be encoded");
    }
    if (!MoveIntoPlace(temporary, fileName)) {
        int error = errno;
        std::remove(temporary.c_str());
        return Fail(reason, std::strerror(error));
    }
    return true;
}
