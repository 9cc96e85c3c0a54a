// The table of the converter's own model readers; the readers live in a file each
// (ConvertObj.cpp, ConvertGlb.cpp).
#include "tools/convert/OwnReaders.h"

#include <cctype>

const std::vector<OwnReader>& OwnReaders() {
    static const std::vector<OwnReader> readers = {
        {".obj", ReadPlainObj},
        {".glb", ReadPlainGlb},
    };
    return readers;
}

const OwnReader* FindOwnReader(const std::string& extension) {
    std::string lower = extension;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const OwnReader& reader : OwnReaders()) {
        if (lower == reader.extension)
            return &reader;
    }
    return nullptr;
}
