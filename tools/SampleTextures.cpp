// The sample's textures, painted procedurally: the same pixels on every run.
#include "tools/Sample.h"

#include "io/Image.h"
#include "tools/content/TgaWriter.h"

#include <cstdlib>

namespace {

// Textures: a small hash gives the metals a grain that is the same on every run.
int Grain(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) & 15) - 8;
}

uint8_t Clamp(int value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

void Put(CImage* image, int x, int y, int r, int g, int b, int a = 255) {
    int      size = image->GetFormat() == ImageFormatRGBA ? 4 : 3;
    uint8_t* p = image->pixels + (static_cast<size_t>(y) * image->GetWidth() + x) * size;
    p[0] = Clamp(r), p[1] = Clamp(g), p[2] = Clamp(b);
    if (size == 4)
        p[3] = Clamp(a);
}

// Blue-grey tread plate: raised diamonds on a 16-pixel grid with dark rims, over a fine grain.
void PaintSteel(CImage* image) {
    for (int y = 0; y < image->GetHeight(); ++y) {
        for (int x = 0; x < image->GetWidth(); ++x) {
            int dx = std::abs((x % 16) - 8), dy = std::abs((y % 16) - 8);
            int d = dx + dy, grain = Grain(x, y);
            if (d < 5)
                Put(image, x, y, 185 + grain, 195 + grain, 210 + grain);
            else if (d < 7)
                Put(image, x, y, 70, 78, 92);
            else
                Put(image, x, y, 118 + grain, 130 + grain, 150 + grain);
        }
    }
}

// Orange paint with a dark panel rim and a band of yellow and black hazard stripes.
void PaintPaint(CImage* image) {
    int w = image->GetWidth(), h = image->GetHeight();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3)
                Put(image, x, y, 70, 35, 12);
            else if (y >= h / 2 - 7 && y < h / 2 + 7 && (x + y) / 6 % 2)
                Put(image, x, y, 25, 25, 25);
            else if (y >= h / 2 - 7 && y < h / 2 + 7)
                Put(image, x, y, 250, 205, 30);
            else
                Put(image, x, y, 236, 118, 22);
        }
    }
}

// Dark grey rubber knurled in a 4-pixel checker.
void PaintRubber(CImage* image) {
    for (int y = 0; y < image->GetHeight(); ++y) {
        for (int x = 0; x < image->GetWidth(); ++x)
            image->pixels[y * image->GetWidth() + x] = (x / 4 + y / 4) % 2 ? 72 : 38;
    }
}

// Brass with darker turned rings and a bright highlight down one side.
void PaintBrass(CImage* image) {
    for (int y = 0; y < image->GetHeight(); ++y) {
        for (int x = 0; x < image->GetWidth(); ++x) {
            if (y % 8 < 2)
                Put(image, x, y, 130, 92, 28);
            else if (x >= 8 && x < 12)
                Put(image, x, y, 245, 222, 130);
            else
                Put(image, x, y, 205, 160, 58);
        }
    }
}

struct SampleTexture {
    const char* name;
    int         size;
    ImageFormat format;
    bool        runLength;
    void (*paint)(CImage* image);
};

// Four kinds: 24-bit raw, 32-bit run-length, 8-bit grey raw, 24-bit run-length.
const SampleTexture textures[] = {
    {"STEEL", 64, ImageFormatRGB, false, PaintSteel},
    {"PAINT", 64, ImageFormatRGBA, true, PaintPaint},
    {"RUBBER", 32, ImageFormatLuminance, false, PaintRubber},
    {"BRASS", 32, ImageFormatRGB, true, PaintBrass},
};

std::string FileName(const SampleTexture& texture) {
    return std::string(texture.name) + ".TGA";
}

bool WriteTexture(StagedFiles* files, const std::string& dir, const SampleTexture& texture,
                  std::vector<std::string>* written, std::string* problem) {
    CImage image;
    if (!image.Create(texture.size, texture.size, texture.format)) {
        *problem = "out of memory";
        return false;
    }
    texture.paint(&image);
    TgaOptions options;
    options.runLength = texture.runLength;
    std::string path = dir + "/" + FileName(texture);
    if (!WriteTga(files, path, image, options, problem)) {
        *problem = path + ": " + *problem;
        return false;
    }
    written->push_back(path);
    return true;
}

} // namespace

bool WriteSampleTextures(StagedFiles* files, const std::string& dir,
                         std::vector<std::string>* written, std::string* problem) {
    for (const SampleTexture& texture : textures) {
        if (!WriteTexture(files, dir, texture, written, problem))
            return false;
    }
    return true;
}

std::vector<std::string> SampleTextureFileNames() {
    std::vector<std::string> names;
    for (const SampleTexture& texture : textures)
        names.push_back(FileName(texture));
    return names;
}
