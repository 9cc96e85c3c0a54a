// The recording fake driver with a driver's reads: each checking slot reads the memory it is
// handed, checks what it can, then passes the call on to the recorder it replaced.
#include "CheckedGL.h"

#include "FuzzFiles.h"
#include "gl/Extensions.h"
#include "gl/fake/FakeGL.h"
#include "scene/Mesh.h"
#include "scene/MeshFrame.h"

#include <cstdint>
#include <cstring>
#include <sanitizer/asan_interface.h>

namespace {

const CMeshFrame* drawnFrame = nullptr;
const CMesh*      arrayMesh = nullptr; // the mesh of the last glInterleavedArrays, or null
volatile uint32_t readSum = 0;         // keeps the reads from being optimised away

// Every byte of a block, as a driver copying it would read it. The address sanitizer checks the
// whole block at once, and one byte of each page is read, so that memory that is not mapped at all
// faults; only a block that is not all readable is read byte by byte, for the report that names
// the byte and its allocation.
void ReadBytes(const void* data, int64_t size) {
    FUZZ_CHECK(size >= 0);
    FUZZ_CHECK(size == 0 || data != nullptr);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t       sum = 0;
    int64_t        step = 1;
    if (size > 0 &&
        !__asan_region_is_poisoned(const_cast<void*>(data), static_cast<size_t>(size))) {
        step = 4096;
        sum += bytes[size - 1];
    }
    for (int64_t i = 0; i < size; i += step)
        sum += bytes[i];
    readSum = readSum + sum;
}

int64_t BytesPerPixel(GLenum format) {
    switch (format) {
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    case GL_COLOR_INDEX:
    case GL_LUMINANCE:
        return 1;
    default:
        FuzzCheckFailed("an image format the engine uploads", __FILE__, __LINE__);
    }
}

template <int Slot, typename F> F Recorder() {
    return vorn::ProcAs<F>(fakegl::Recorder(Slot));
}

void APIENTRY TexImage2D(GLenum target, GLint level, GLint components, GLsizei width,
                         GLsizei height, GLint border, GLenum format, GLenum type,
                         const void* pixels) {
    // The texture code sets an unpack alignment of 1, so rows are packed. A size larger than the
    // driver takes is no fault: the driver refuses it and the texture stays without an image.
    FUZZ_CHECK(type == GL_UNSIGNED_BYTE && width >= 0 && height >= 0);
    ReadBytes(pixels, int64_t{width} * height * BytesPerPixel(format));
    Recorder<vorn::GLSlot_glTexImage2D, vorn::PFN_glTexImage2D>()(
        target, level, components, width, height, border, format, type, pixels);
}

void APIENTRY ColorTable(GLenum target, GLenum internalFormat, GLsizei width, GLenum format,
                         GLenum type, const void* table) {
    FUZZ_CHECK(format == GL_RGB && type == GL_UNSIGNED_BYTE);
    ReadBytes(table, int64_t{width} * 3);
    Recorder<vorn::GLSlot_glColorTableEXT, vorn::PFN_glColorTableEXT>()(target, internalFormat,
                                                                        width, format, type, table);
}

void APIENTRY CompressedTexImage2D(GLenum target, GLint level, GLenum format, GLsizei width,
                                   GLsizei height, GLint border, GLsizei size, const void* data) {
    ReadBytes(data, size);
    Recorder<vorn::GLSlot_glCompressedTexImage2DARB, vorn::PFN_glCompressedTexImage2DARB>()(
        target, level, format, width, height, border, size, data);
}

void APIENTRY Materialfv(GLenum face, GLenum name, const GLfloat* values) {
    ReadBytes(values, 4 * sizeof(GLfloat));
    Recorder<vorn::GLSlot_glMaterialfv, vorn::PFN_glMaterialfv>()(face, name, values);
}

void APIENTRY InterleavedArrays(GLenum format, GLsizei stride, const void* pointer) {
    FUZZ_CHECK(format == GL_T2F_N3F_V3F && stride == 0);
    FUZZ_CHECK(drawnFrame != nullptr);
    arrayMesh = nullptr;
    for (int32_t i = 0; i < drawnFrame->meshCount && !arrayMesh; ++i) {
        if (drawnFrame->meshes[i].vertices == pointer)
            arrayMesh = &drawnFrame->meshes[i];
    }
    FUZZ_CHECK(arrayMesh != nullptr);
    ReadBytes(pointer, int64_t{arrayMesh->vertexCount} * int64_t{sizeof(MeshVertex)});
    Recorder<vorn::GLSlot_glInterleavedArrays, vorn::PFN_glInterleavedArrays>()(format, stride,
                                                                                pointer);
}

// The colours must be those of the mesh whose vertices are in use, one RGBA8 per vertex.
void APIENTRY ColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    FUZZ_CHECK(size == 4 && type == GL_UNSIGNED_BYTE && stride == 0);
    FUZZ_CHECK(arrayMesh != nullptr && pointer == arrayMesh->colours);
    ReadBytes(pointer, int64_t{arrayMesh->vertexCount} * 4);
    Recorder<vorn::GLSlot_glColorPointer, vorn::PFN_glColorPointer>()(size, type, stride, pointer);
}

// Each index must name a vertex of the array in use; three indices make a triangle.
void APIENTRY DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    FUZZ_CHECK(mode == GL_TRIANGLES && type == GL_UNSIGNED_INT);
    FUZZ_CHECK(count >= 0 && count % 3 == 0);
    FUZZ_CHECK(arrayMesh != nullptr);
    ReadBytes(indices, int64_t{count} * 4);
    const uint32_t* index = static_cast<const uint32_t*>(indices);
    // In range is enough: glInterleavedArrays read the whole array.
    for (GLsizei i = 0; i < count; ++i)
        FUZZ_CHECK(index[i] < static_cast<uint32_t>(arrayMesh->vertexCount));
    Recorder<vorn::GLSlot_glDrawElements, vorn::PFN_glDrawElements>()(mode, count, type, indices);
}

} // namespace

void InstallCheckedGL() {
    fakegl::ForgetBinding();
    fakegl::Install();
    maxTextureSize = 1024;
    OfferPalettedTextures(false);
    vorn::glTexImage2D = TexImage2D;
    vorn::glCompressedTexImage2DARB = CompressedTexImage2D;
    vorn::glMaterialfv = Materialfv;
    vorn::glInterleavedArrays = InterleavedArrays;
    vorn::glDrawElements = DrawElements;
    vorn::glColorPointer = ColorPointer;
}

void OfferPalettedTextures(bool paletted) {
    has_GL_EXT_paletted_texture = paletted ? 1 : 0;
    vorn::glColorTableEXT = paletted ? ColorTable : nullptr;
}

void ClearCheckedGL() {
    fakegl::ClearCalls();
    arrayMesh = nullptr;
}

void CheckDrawsOf(const CMeshFrame* frame) {
    drawnFrame = frame;
    arrayMesh = nullptr;
}
