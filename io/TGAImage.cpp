// CTGAImage: the TGA reader, split by path: header, colour map, uncompressed pixels and
// run-length packets. Uncompressed pixels, and the values of a packet of distinct pixels, are
// read as one block and converted in place; other packets come through the stream a byte at a time.
#include "io/TGAImage.h"

#include "io/FileStream.h"
#include "io/TgaFormat.h"

#include <cstring>
#include <new>

namespace {

const int32_t paletteMinEntries = 256;

struct Header {
    uint8_t  idLength;
    uint8_t  colorMapType;
    uint8_t  imageType;
    uint16_t colorMapLength;
    uint8_t  colorMapEntrySize;
    uint16_t width;
    uint16_t height;
    uint8_t  depth;
    uint8_t  descriptor;
};

Header ParseHeader(const uint8_t* b) {
    Header h;
    h.idLength = b[tgaIdLengthAt];
    h.colorMapType = b[tgaColorMapTypeAt];
    h.imageType = b[tgaImageTypeAt];
    h.colorMapLength = static_cast<uint16_t>(TgaWord(b, tgaColorMapLengthAt)); // first: unused
    h.colorMapEntrySize = b[tgaColorMapEntrySizeAt];
    h.width = static_cast<uint16_t>(TgaWord(b, tgaWidthAt)); // the origin is unused
    h.height = static_cast<uint16_t>(TgaWord(b, tgaHeightAt));
    h.depth = b[tgaDepthAt];
    h.descriptor = b[tgaDescriptorAt];
    return h;
}

bool IsRunLength(const Header& h) {
    return (h.imageType & tgaRunLength) != 0;
}

// The image format for the header's type and depth; false for a kind this reader refuses.
bool ChooseFormat(const Header& h, ImageFormat* format) {
    if (h.colorMapType > 1)
        return false;
    switch (h.imageType) {
    case tgaColorMapped:
    case tgaColorMapped + tgaRunLength: // 8-bit indices into a map that must be present
        *format = ImageFormatIndexed;
        return h.depth == 8 && h.colorMapType == 1;
    case tgaTrueColor:
    case tgaTrueColor + tgaRunLength:
        *format = h.depth == 32 ? ImageFormatRGBA : ImageFormatRGB;
        return h.depth == 16 || h.depth == 24 || h.depth == 32;
    case tgaGrey:
    case tgaGrey + tgaRunLength:
        *format = ImageFormatLuminance;
        return h.depth == 8;
    default:
        return false;
    }
}

// Reads the colour map into a block of at least 256 entries, black past the file's entries,
// turning the file's blue, green, red into red, green, blue.
bool ReadPalette(CFileStream& stream, const Header& h, uint8_t** palette) {
    if (h.colorMapEntrySize != 24 || h.colorMapLength == 0)
        return false;
    int32_t entries = h.colorMapLength > paletteMinEntries ? h.colorMapLength : paletteMinEntries;
    *palette = new (std::nothrow) uint8_t[static_cast<size_t>(entries) * 3]();
    if (!*palette)
        return false;
    if (stream.Read(*palette, 3, h.colorMapLength) != h.colorMapLength)
        return false;
    for (uint8_t* entry = *palette; entry != *palette + h.colorMapLength * 3; entry += 3) {
        uint8_t blue = entry[0];
        entry[0] = entry[2];
        entry[2] = blue;
    }
    return true;
}

// True when the rest of the file can hold the pixel data: every pixel of an uncompressed image;
// for a run-length one, at least one packet (a byte and one value) per 128 pixels. This keeps a
// short or hostile file from making the reader allocate a block it could never fill.
bool PixelDataFits(CFileStream& stream, const Header& h) {
    int64_t left = BytesLeft(&stream);
    int64_t pixelCount = int64_t{h.width} * h.height;
    int64_t fileBytes = h.depth / 8;
    if (IsRunLength(h)) {
        int64_t packets = (pixelCount + tgaPacketMaxPixels - 1) / tgaPacketMaxPixels;
        return left >= packets * (1 + fileBytes);
    }
    return left >= pixelCount * fileBytes;
}

// One pixel in the file's order and depth, stored as red, green, blue (alpha). False at the end
// of the file. ReadByte gives -1 there, so an OR of the bytes read is negative exactly then.
template <int Depth> bool ReadPixel(CFileStream& stream, uint8_t* out) {
    if (Depth == 8) {
        int32_t v = stream.ReadByte();
        out[0] = static_cast<uint8_t>(v);
        return v >= 0;
    }
    if (Depth == 16) {
        int32_t low = stream.ReadByte(), high = stream.ReadByte();
        int32_t v = (high & 255) << 8 | (low & 255); // masked: -1 at the end is never shifted
        out[0] = static_cast<uint8_t>((v >> 10 & 31) << 3);
        out[1] = static_cast<uint8_t>((v >> 5 & 31) << 3);
        out[2] = static_cast<uint8_t>((v & 31) << 3);
        return (low | high) >= 0;
    }
    int32_t blue = stream.ReadByte(), green = stream.ReadByte(), red = stream.ReadByte();
    out[0] = static_cast<uint8_t>(red);
    out[1] = static_cast<uint8_t>(green);
    out[2] = static_cast<uint8_t>(blue);
    if (Depth == 24)
        return (blue | green | red) >= 0;
    int32_t alpha = stream.ReadByte();
    out[3] = static_cast<uint8_t>(alpha);
    return (blue | green | red | alpha) >= 0;
}

// count pixels in the file's order and depth read with one call into out (count * Size bytes),
// then true colour turned into red, green, blue (alpha) in place. 16-bit words are read into the
// block's tail and widened front to back: pixel i is written at 3i, never past the word of pixel i
// + 1 at count + 2i + 2. False when the file ends first.
template <int Depth, int Size>
bool ReadPixelBlock(CFileStream& stream, uint8_t* out, int32_t count) {
    uint8_t* in = Depth == 16 ? out + count : out;
    if (count == 0)
        return true;
    if (stream.Read(in, Depth / 8, count) != count)
        return false;
    uint8_t* end = out + int64_t{count} * Size;
    if (Depth == 8)
        return true; // grey levels and colour indices are stored as read
    if (Depth == 16) {
        for (; out != end; out += 3, in += 2) {
            int32_t v = in[1] << 8 | in[0];
            out[0] = static_cast<uint8_t>((v >> 10 & 31) << 3);
            out[1] = static_cast<uint8_t>((v >> 5 & 31) << 3);
            out[2] = static_cast<uint8_t>((v & 31) << 3);
        }
        return true;
    }
    for (; out != end; out += Size) {
        uint8_t blue = out[0];
        out[0] = out[2];
        out[2] = blue;
    }
    return true;
}

// Uncompressed true colour: the whole pixel block, which the file was checked to hold.
template <int Depth, int Size>
bool ReadRawPixels(CFileStream& stream, uint8_t* pixels, int64_t dataSize) {
    return ReadPixelBlock<Depth, Size>(stream, pixels, static_cast<int32_t>(dataSize / Size));
}

// Run-length packets until every pixel is stored: a byte h, then (h & 127) + 1 pixels, either
// one value repeated (bit 7 set) or as many values. A packet running past the last pixel is cut.
template <int Depth, int Size>
bool ReadPackets(CFileStream& stream, uint8_t* pixels, int64_t dataSize) {
    uint8_t* out = pixels;
    uint8_t* end = pixels + dataSize;
    while (out != end) {
        int32_t packet = stream.ReadByte();
        if (packet < 0)
            return false;
        int64_t  count = (packet & (tgaPacketMaxPixels - 1)) + 1;
        uint8_t* stop = end - out > count * Size ? out + count * Size : end;
        if (packet & tgaPacketRepeats) {
            uint8_t value[4];
            if (!ReadPixel<Depth>(stream, value))
                return false;
            for (; out != stop; out += Size)
                std::memcpy(out, value, Size);
        } else {
            if (!ReadPixelBlock<Depth, Size>(stream, out,
                                             static_cast<int32_t>((stop - out) / Size)))
                return false;
            out = stop;
        }
    }
    return true;
}

template <int Depth, int Size>
bool DecodeDepth(CFileStream& stream, const Header& h, uint8_t* pixels, int64_t dataSize) {
    return IsRunLength(h) ? ReadPackets<Depth, Size>(stream, pixels, dataSize)
                          : ReadRawPixels<Depth, Size>(stream, pixels, dataSize);
}

bool DecodePixels(CFileStream& stream, const Header& h, uint8_t* pixels, int32_t dataSize) {
    if (h.depth == 8) // grey levels or colour indices, one byte each
        return DecodeDepth<8, 1>(stream, h, pixels, dataSize);
    if (h.depth == 16)
        return DecodeDepth<16, 3>(stream, h, pixels, dataSize);
    if (h.depth == 24)
        return DecodeDepth<24, 3>(stream, h, pixels, dataSize);
    return DecodeDepth<32, 4>(stream, h, pixels, dataSize);
}

} // namespace

CTGAImage::CTGAImage() {
    className = "CTGAImage";
}

CTGAImage::~CTGAImage() {
    CTGAImage::Release();
}

bool CTGAImage::Load(const char* fileName) {
    CFileStream stream;
    if (!stream.Open(fileName, FileModeRead))
        return false;
    uint8_t bytes[tgaHeaderSize];
    if (stream.Read(bytes, tgaHeaderSize, 1) != 1)
        return false;
    Header      h = ParseHeader(bytes);
    ImageFormat chosen;
    if (!ChooseFormat(h, &chosen))
        return false;
    if (h.idLength != 0 && stream.Seek(h.idLength, 1) != 0)
        return false;
    delete[] palette; // a new image has none; a second Load must not leak the first map
    palette = nullptr;
    if (h.colorMapType == 1 && !ReadPalette(stream, h, &palette))
        return false;
    if (!PixelDataFits(stream, h) || !CImage::Create(h.width, h.height, chosen))
        return false;
    if (!DecodePixels(stream, h, pixels, dataSize))
        return false;
    if (h.descriptor & tgaDescriptorRightToLeft)
        FlipHorizontal();
    if (!(h.descriptor & tgaDescriptorTopToBottom))
        FlipVertical();
    return true;
}
