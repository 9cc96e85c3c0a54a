// Binary glTF files built by the tests: the container around a JSON text and a binary chunk.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

inline void GlbWord(std::string* out, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        *out += char(w >> 8 * i & 0xFF);
}

// A .glb file of the JSON text and the binary chunk, both padded to four bytes.
inline std::string Glb(std::string json, std::string bin) {
    while (json.size() % 4)
        json += ' ';
    while (bin.size() % 4)
        bin += '\0';
    std::string out;
    GlbWord(&out, 0x46546C67); // "glTF"
    GlbWord(&out, 2);
    GlbWord(&out, uint32_t(28 + json.size() + bin.size()));
    GlbWord(&out, uint32_t(json.size()));
    GlbWord(&out, 0x4E4F534A); // "JSON"
    out += json;
    GlbWord(&out, uint32_t(bin.size()));
    GlbWord(&out, 0x004E4942); // "BIN"
    return out + bin;
}

// The floats' bytes, as a little-endian machine holds them.
inline std::string Floats(std::initializer_list<float> values) {
    std::string out;
    for (float v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}
