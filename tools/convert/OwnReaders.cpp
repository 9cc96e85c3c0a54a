// The table of the converter's own model readers; the readers live in a file each
// (ConvertObj.cpp; ConvertStl.cpp; GltfScene.cpp with GltfDocument and GltfAccessors).
#include "tools/convert/OwnReaders.h"

#include "io/FileName.h"

const std::vector<OwnReader>& OwnReaders() {
    static const std::vector<OwnReader> readers = {
        {".obj", ReadPlainObj},
        {".glb", ReadGltf},
        {".gltf", ReadGltf},
        {".stl", ReadStl},
    };
    return readers;
}

const OwnReader* FindOwnReader(const std::string& extension) {
    for (const OwnReader& reader : OwnReaders()) {
        if (HasExtension(extension, reader.extension))
            return &reader;
    }
    return nullptr;
}
