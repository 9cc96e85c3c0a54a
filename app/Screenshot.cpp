// WriteScreenshot: row flip and PNG encoding with stb_image_write.
#include "app/Screenshot.h"

#include <cstddef>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

bool WriteScreenshot(const char* fileName, int32_t width, int32_t height, const uint8_t* pixels) {
    if (!fileName || !pixels || width <= 0 || height <= 0)
        return false;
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
    // The least effort the encoder offers, one filter for every row: it was a fifth of a one-frame
    // run's time at its defaults, for a file of about the same size. The pixels are the same.
    stbi_write_png_compression_level = 5;
    stbi_write_force_png_filter = 1;
    return stbi_write_png(fileName, width, height, 3, rows.data(), static_cast<int>(rowBytes)) != 0;
}
