// WriteImage: row flip, the format by extension and its encoding (PNG with zlib where it is
// available, everything else with stb_image_write), and the temporary file renamed into place.
#include "app/Screenshot.h"

#include "io/FileName.h"
#include "io/FileReplace.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef VORN_PNG_ZLIB
#include <zlib.h>
#endif

#include <stb/stb_image_write.h> // implemented in StbImageWrite.cpp

namespace {

const int kJpegQuality = 92;

const struct {
    const char*      extension;
    ScreenshotFormat format;
} kExtensions[] = {{".png", ScreenshotPng},
                   {".jpg", ScreenshotJpg},
                   {".jpeg", ScreenshotJpg},
                   {".bmp", ScreenshotBmp},
                   {".tga", ScreenshotTga}};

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

#ifdef VORN_PNG_ZLIB
// Big-endian 32-bit value into four bytes.
void PutBig32(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value >> 24), out[1] = uint8_t(value >> 16), out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

void WriteChunk(Sink* sink, const char* type, const uint8_t* data, size_t size) {
    uint8_t head[8];
    PutBig32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
    if (size)
        crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    PutBig32(tail, static_cast<uint32_t>(crc));
    WriteToSink(sink, head, 8);
    if (size)
        WriteToSink(sink, const_cast<uint8_t*>(data), static_cast<int>(size));
    WriteToSink(sink, tail, 4);
}

// PNG straight from the bottom-up RGBA pixels: every row filtered by the pixel to its left, which
// leaves runs of zeros along gradients and flat colour, and compressed by zlib at its fastest
// level (several times faster than the encoder's own compressor, for files of about the same size).
bool EncodePng(Sink* sink, int32_t width, int32_t height, const uint8_t* pixels) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    WriteToSink(sink, const_cast<uint8_t*>(signature), 8);
    uint8_t header[13];
    PutBig32(header, uint32_t(width)), PutBig32(header + 4, uint32_t(height));
    header[8] = 8, header[9] = 2, header[10] = header[11] = header[12] = 0; // 8-bit RGB
    WriteChunk(sink, "IHDR", header, sizeof header);
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    size_t               rowBytes = size_t(width) * 3 + 1;
    std::vector<uint8_t> row(rowBytes), out(1 << 16);
    stream.next_out = out.data(), stream.avail_out = uInt(out.size());
    bool ok = true;
    for (int32_t y = 0; y <= height && ok; ++y) {
        int flush = Z_FINISH;
        if (y < height) {
            const uint8_t* source = pixels + size_t(height - 1 - y) * size_t(width) * 4;
            uint8_t*       target = row.data();
            target[0] = 1; // sub: each byte less the same byte of the pixel to its left
            uint8_t left[3] = {0, 0, 0};
            for (int32_t x = 0; x < width; ++x, source += 4) {
                target[1 + 3 * x] = uint8_t(source[0] - left[0]);
                target[2 + 3 * x] = uint8_t(source[1] - left[1]);
                target[3 + 3 * x] = uint8_t(source[2] - left[2]);
                left[0] = source[0], left[1] = source[1], left[2] = source[2];
            }
            stream.next_in = row.data(), stream.avail_in = uInt(rowBytes);
            flush = Z_NO_FLUSH;
        }
        for (;;) {
            int status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            if (stream.avail_out == 0 ||
                (status == Z_STREAM_END && stream.avail_out < out.size())) {
                WriteChunk(sink, "IDAT", out.data(), out.size() - stream.avail_out);
                stream.next_out = out.data(), stream.avail_out = uInt(out.size());
            }
            if (status == Z_STREAM_END ||
                (flush == Z_NO_FLUSH && stream.avail_in == 0 && stream.avail_out != 0))
                break;
        }
    }
    deflateEnd(&stream);
    if (ok)
        WriteChunk(sink, "IEND", nullptr, 0);
    return ok;
}
#endif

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

bool Fail(std::string* reason, const char* text) {
    if (reason)
        *reason = text;
    return false;
}

} // namespace

bool ScreenshotFormatOf(const char* fileName, ScreenshotFormat* format) {
    if (!fileName)
        return false;
    std::string extension = LowerExtension(fileName);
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
    std::string reason;
    return CanReplace(fileName, &reason) || Fail(problem, reason.c_str());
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
    std::string temporary = TemporaryName(fileName);
    Sink        sink{std::fopen(temporary.c_str(), "wb"), 0};
    if (!sink.file)
        return Fail(reason, std::strerror(errno));
    bool encoded = false;
#ifdef VORN_PNG_ZLIB
    if (format == ScreenshotPng)
        encoded = EncodePng(&sink, width, height, pixels);
    else
#endif
        encoded = Encode(format, &sink, width, height, TopDownRgb(width, height, pixels).data());
    if (std::fclose(sink.file) != 0 && sink.error == 0)
        sink.error = errno ? errno : EIO;
    if (!encoded || sink.error != 0) {
        std::remove(temporary.c_str());
        return Fail(reason,
                    sink.error ? std::strerror(sink.error) : "the image could not be encoded");
    }
    std::string problem;
    if (!MoveIntoPlace(temporary, fileName, &problem)) {
        std::remove(temporary.c_str());
        return Fail(reason, problem.c_str());
    }
    return true;
}
