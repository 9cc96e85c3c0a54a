// Image files that vorn-demo wrote, read back with stb_image: rows top first, three bytes a pixel.
// Header-only: the test executables that include it link stb.
#pragma once

#include <stb/stb_image.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct Pixel {
    int red, green, blue;
};

// pixels is null when the file cannot be read as an image.
struct Picture {
    explicit Picture(const std::string& path) {
        pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    }
    ~Picture() { stbi_image_free(pixels); }

    Pixel At(int x, int y) const {
        const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
        return Pixel{p[0], p[1], p[2]};
    }
    // The demo's grey background.
    bool IsBackground(int x, int y) const {
        Pixel p = At(x, y);
        return p.red == 51 && p.green == 51 && p.blue == 51;
    }
    // Pixels in [x0, x1) x [y0, y1) that pass the test.
    template <typename Test> int Count(int x0, int y0, int x1, int y1, Test test) const {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += test(At(x, y), x, y) ? 1 : 0;
        return count;
    }
    // Pixels that differ between the two pictures from row firstRow down; -1 for other sizes or
    // a picture that could not be read.
    long Differing(const Picture& other, int firstRow = 0) const {
        if (width != other.width || height != other.height || !pixels || !other.pixels)
            return -1;
        long         count = 0;
        const size_t end = static_cast<size_t>(width) * height * 3;
        for (size_t i = static_cast<size_t>(firstRow) * width * 3; i < end; i += 3)
            count += pixels[i] != other.pixels[i] || pixels[i + 1] != other.pixels[i + 1] ||
                     pixels[i + 2] != other.pixels[i + 2];
        return count;
    }

    int      width = 0, height = 0, channels = 0;
    uint8_t* pixels = nullptr;

    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};
