// Binary STL files built by the tests and the fuzz seeds: an 80-byte header, the facet count, then
// each facet's normal, three corners and attribute word, little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct StlFacet {
    float    normal[3];
    float    corner[3][3];
    uint16_t attribute = 0;
};

inline void StlBytes(std::string* out, uint32_t word, int count) {
    for (int i = 0; i < count; ++i)
        *out += char(word >> 8 * i & 0xFF);
}

inline void StlFloat(std::string* out, float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    StlBytes(out, word, 4);
}

// The file of the facets under header (cut or padded with zeros to 80 bytes); count, when given,
// stands in the count field in place of the facets' number.
inline std::string BinaryStl(const std::vector<StlFacet>& facets, std::string header = "",
                             int64_t count = -1) {
    header.resize(80, '\0');
    std::string out = header;
    StlBytes(&out, uint32_t(count >= 0 ? count : int64_t(facets.size())), 4);
    for (const StlFacet& facet : facets) {
        for (float value : facet.normal)
            StlFloat(&out, value);
        for (const auto& corner : facet.corner)
            for (float value : corner)
                StlFloat(&out, value);
        StlBytes(&out, facet.attribute, 2);
    }
    return out;
}
