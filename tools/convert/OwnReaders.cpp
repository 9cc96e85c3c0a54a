// The table of the converter's own model readers; the readers live in a file each
// (ConvertObj.cpp; GltfScene.cpp with GltfDocument and GltfAccessors; ConvertPly.cpp;
// ConvertStl.cpp).
#include "tools/convert/OwnReaders.h"

#include "io/FileName.h"

const std::vector<OwnReader>& OwnReaders() {
    static const std::vector<OwnReader> readers = {
        {".obj", ReadPlainObj}, {".glb", ReadGltf}, {".gltf", ReadGltf},
        {".ply", ReadPly},      {".stl", ReadStl},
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
