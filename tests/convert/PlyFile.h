// PLY files built by the tests and the fuzz seeds: an ascii file written by hand, made binary of
// either byte order by the types its header declares. It checks nothing: a body that its header
// does not describe comes out as far as it goes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The word as a value of the PLY type, its bytes in the byte order asked for.
inline void PlyValue(std::string* out, const std::string& type, const std::string& word,
                     bool bigEndian) {
    double value = std::strtod(word.c_str(), nullptr);
    char   bytes[8];
    size_t size = 0;
    auto   put = [&](auto v) {
        size = sizeof v;
        std::memcpy(bytes, &v, size);
    };
    if (type == "char" || type == "int8")
        put(int8_t(value));
    else if (type == "uchar" || type == "uint8")
        put(uint8_t(value));
    else if (type == "short" || type == "int16")
        put(int16_t(value));
    else if (type == "ushort" || type == "uint16")
        put(uint16_t(value));
    else if (type == "int" || type == "int32")
        put(int32_t(value));
    else if (type == "uint" || type == "uint32")
        put(uint32_t(value));
    else if (type == "float" || type == "float32")
        put(float(value));
    else
        put(value);
    if (bigEndian)
        std::reverse(bytes, bytes + size);
    out->append(bytes, size);
}

// The ascii file made binary: its format line changed, each body line's words written as the
// types of its element's properties (a list: its count, then its items).
inline std::string PlyBinary(const std::string& ascii, bool bigEndian) {
    struct Property {
        std::string count, type; // count empty for a single value
    };
    std::vector<std::pair<long, std::vector<Property>>> elements;
    std::istringstream                                  in(ascii);
    std::string                                         line, out;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string        word, a, b, c;
        words >> word;
        if (word == "format")
            line = bigEndian ? "format binary_big_endian 1.0" : "format binary_little_endian 1.0";
        if (word == "element" && words >> a >> b)
            elements.push_back({std::strtol(b.c_str(), nullptr, 10), {}});
        if (word == "property" && !elements.empty() && words >> a >> b)
            elements.back().second.push_back(a == "list" && words >> c ? Property{b, c}
                                                                       : Property{"", a});
        out += line + "\n";
        if (word == "end_header")
            break;
    }
    for (const auto& [count, properties] : elements) {
        for (long i = 0; i < count && std::getline(in, line); ++i) {
            std::istringstream words(line);
            std::string        word;
            for (const Property& p : properties) {
                if (!(words >> word))
                    break;
                long items = p.count.empty() ? 1 : std::strtol(word.c_str(), nullptr, 10);
                if (!p.count.empty())
                    PlyValue(&out, p.count, word, bigEndian);
                for (long k = 0; k < items && (p.count.empty() || words >> word); ++k)
                    PlyValue(&out, p.type, word, bigEndian);
            }
        }
    }
    return out;
}
