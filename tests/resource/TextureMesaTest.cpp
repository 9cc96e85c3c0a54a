// A texture uploaded for real: Mesa through SDL's offscreen video driver, no X server. The test
// fails (never skips) when no display or context can be had.
#include "resource/Texture.h"

#include "gl/Context.h"
#include "gl/Driver.h"
#include "io/Image.h"
#include "platform/ModuleRegistry.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// An RGB image 3 pixels wide (rows of 9 bytes) reads back texel for texel: the unpack alignment
// of 1 keeps odd rows from being misread as padded to 4 bytes.
TEST(TextureMesaTest, AnOddWidthRGBImageReadsBackExactly) {
    UseOffscreenVideo();
    PlatformCaptureMessageBoxes(true);
    ASSERT_EQ(LoadGLDriver(0), 1);
    HWND window = MakeTestWindow("TEXTURETEST", 32, 32, &DefWindowProcA, "Vorn texture test");
    ASSERT_NE(window, nullptr) << "no display: SDL's offscreen video driver could not start";
    HDC deviceContext = GetDC(window);
    ASSERT_NE(deviceContext, nullptr);
    HGLRC context = CreateGLContext(deviceContext);
    ASSERT_NE(context, nullptr) << "no OpenGL context through Mesa";

    CImage image;
    ASSERT_TRUE(image.Create(3, 3, ImageFormatRGB));
    for (int i = 0; i < image.dataSize; ++i)
        image.pixels[i] = static_cast<uint8_t>(i * 9 + 5);
    std::vector<uint8_t> readBack(image.dataSize + 16, 0xEE);
    {
        CTexture texture;
        ASSERT_TRUE(texture.SetName("odd"));
        ASSERT_NE(texture.textureId, 0u);
        texture.Upload(&image);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, readBack.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    } // the texture object goes while the context is still current
    std::vector<uint8_t> expected(image.pixels, image.pixels + image.dataSize);
    expected.resize(readBack.size(), 0xEE); // nothing written past the nine texels
    EXPECT_EQ(readBack, expected);

    DeleteGLContext(context);
    FreeGLDriver();
    ReleaseDC(window, deviceContext);
    DestroyWindow(window);
    EXPECT_TRUE(PlatformMessageBoxes().empty());
}

} // namespace
